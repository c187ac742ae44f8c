// CQuillonDevice: a portable device a unit description was read from. The
// device access itself comes with the portable devices; here it is the base
// that a unit description owns.
#pragma once

class CQuillonDevice {
public:
    CQuillonDevice() = default;
    virtual ~CQuillonDevice();
    CQuillonDevice(const CQuillonDevice&) = delete;
    CQuillonDevice& operator=(const CQuillonDevice&) = delete;
};
