// USB communicators talking to simulated units: the fixture of the serial
// communicator's tests (settings, data folder with the table of every
// simulated unit, message boxes), with the link's transport pointed at a
// simulated USB unit.
#pragma once

#include "gps/communicator/CommunicatorFixture.h"
#include "gps/usb/GarminUSBCommunicatorDialog.h"

#include "support/GarminUsbSimulator.h"

#include <memory>

class UsbCommunicatorTest : public CommunicatorTest {
protected:
    void TearDown() override;

    // A simulated unit on USB, the one the link opens from now on; with the
    // sample content unless told otherwise. Not started.
    GarminUsbSimulator& AddUsbUnit(const tarnwick::test::SimUnit& unit, GarminUsbPath path = GarminUsbPath::Bulk,
                                   bool withContent = true);
    std::unique_ptr<CGarminUSBCommunicatorDialog> NewUsbCommunicator();

    std::unique_ptr<GarminUsbSimulator> m_usb;
    std::unique_ptr<GarminUsbSimulator::LinkGuard> m_link;
};

// Unit and record path, for the tests that run over every pair.
struct UsbProfile {
    tarnwick::test::SimUnit unit;
    GarminUsbPath path;
};
std::vector<UsbProfile> UsbProfiles();
std::string UsbProfileName(const ::testing::TestParamInfo<UsbProfile>& info);
