#include "gps/QuillonDevice.h"

CQuillonDevice::~CQuillonDevice() = default;
