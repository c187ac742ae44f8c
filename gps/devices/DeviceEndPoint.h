// CDeviceEndPoint: one storage of a portable device, as the storage list gives it.
#pragma once

#include "foundation/StringX.h"

struct CDeviceEndPoint {
    CStringX DeviceId;
    CStringX ObjectId;
    // The device's name, "/" and the storage's name.
    CStringX Name;
};
