/*
 * Builds and removes simulated USB units for the USB communicator tests, and lists every simulated
 * unit paired with both record paths for parameterized tests. AddUsbUnit replaces any earlier
 * unit, TearDown stops the unit before its link and the base fixture go, and UsbProfileName turns
 * each pair into a test name.
 */
#include "UsbCommunicatorFixture.h"

using namespace tarnwick::test;

void UsbCommunicatorTest::TearDown()
{
    if (m_usb)
        m_usb->Stop();
    m_link.reset();
    CommunicatorTest::TearDown();
}

GarminUsbSimulator& UsbCommunicatorTest::AddUsbUnit(const SimUnit& unit, GarminUsbPath path, bool withContent)
{
    // The link guard was made on the previous unit, so it is dropped before that unit is stopped
    // and replaced.
    m_link.reset();
    if (m_usb)
        m_usb->Stop();
    m_usb = std::make_unique<GarminUsbSimulator>(unit.profile, path);
    if (withContent)
        LoadSampleContent(m_usb->App(), unit);
    m_link = std::make_unique<GarminUsbSimulator::LinkGuard>(*m_usb);
    return *m_usb;
}

std::unique_ptr<CGarminUSBCommunicatorDialog> UsbCommunicatorTest::NewUsbCommunicator()
{
    auto communicator = std::make_unique<CGarminUSBCommunicatorDialog>();
    communicator->m_nPort = -1;
    return communicator;
}

std::vector<UsbProfile> UsbProfiles()
{
    std::vector<UsbProfile> profiles;
    for (const SimUnit& unit : SimUnits())
        for (GarminUsbPath path : {GarminUsbPath::Bulk, GarminUsbPath::Interrupt})
            profiles.push_back({unit, path});
    return profiles;
}

std::string UsbProfileName(const ::testing::TestParamInfo<UsbProfile>& info)
{
    // A unit with waypoint type D108 on the interrupt path gives the name D108_interrupt.
    return info.param.unit.waypointType + (info.param.path == GarminUsbPath::Bulk ? "_bulk" : "_interrupt");
}
