// CGarminUSBPacketArray: the packets of one transfer on the USB link.
#pragma once

#include "gps/GarminPacketBaseArray.h"
#include "gps/usb/GarminUSBPacket.h"

class CGarminUSBPacketArray : public CGarminPacketBaseArray {
public:
    std::unique_ptr<CGarminPacketBase> NewPacket() const override { return std::make_unique<CGarminUSBPacket>(); }
};
