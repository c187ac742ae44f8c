// CGarminPacketArray: the packets of one transfer on the serial link.
#pragma once

#include "gps/GarminPacket.h"
#include "gps/GarminPacketBaseArray.h"

class CGarminPacketArray : public CGarminPacketBaseArray {
public:
    std::unique_ptr<CGarminPacketBase> NewPacket() const override { return std::make_unique<CGarminPacket>(); }
};
