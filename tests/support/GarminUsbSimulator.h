// A simulated Garmin receiver on USB: the USB front end of
// GarminSimApplication, written from Garmin's public description of its USB
// protocol, behind a transport of the platform's USB interface that the
// program's link opens in place of libusb's.
//
// The host's packets come on the bulk OUT pipe: a 12-byte header (packet type
// 0 protocol layer or 20 application layer, three reserved bytes, the 16-bit
// id, two reserved bytes, the 32-bit data size), then the data. A start
// session (protocol layer, 5) is answered on the interrupt pipe with session
// started (6, the unit's 32-bit id). The unit's own packets go by its record
// path: on the bulk IN pipe after a data-available notice (protocol layer, 2)
// on the interrupt pipe, the burst ended by a zero-length packet; or on the
// interrupt pipe itself, in transfers of at most 64 bytes. There are no
// acknowledgements.
#pragma once

#include "platform/devices/UsbTransport.h"
#include "support/GarminSimApplication.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

enum class GarminUsbPath {
    Bulk,      // data available on the interrupt pipe, then the packets on the bulk pipe
    Interrupt, // the packets on the interrupt pipe
};

class GarminUsbSimulator {
public:
    // The most bytes of one interrupt transfer.
    static constexpr size_t kInterruptPacket = 64;
    // A full-speed unit's 1 ms frame carries one interrupt transfer or this many bulk bytes.
    static constexpr size_t kBulkBytesPerFrame = 1216;

    explicit GarminUsbSimulator(GarminSimProfile profile, GarminUsbPath path = GarminUsbPath::Bulk);
    ~GarminUsbSimulator();
    GarminUsbSimulator(const GarminUsbSimulator&) = delete;
    GarminUsbSimulator& operator=(const GarminUsbSimulator&) = delete;

    // The unit's application layer, as over the serial link.
    GarminSimApplication& App();
    void SetRecords(uint16_t command, std::vector<GarminSimPacket> records);
    std::vector<GarminSimPacket> Records(uint16_t command) const;
    void SetPositionRecords(std::vector<std::string> records, int periodMs);
    void AddFault(GarminSimFaultAt fault);
    // The host's application-layer packets.
    std::vector<GarminSimPacket> HostPackets() const;
    bool HasVanished() const;

    // How the unit's transfers are cut: split puts each packet into two
    // transfers (its header may be cut too), merged puts packets together.
    void SetSplitReads(bool split);
    void SetMergedReads(bool merged);
    // The bulk OUT pipe's packet size (64 on a full-speed unit).
    void SetPacketSize(uint32_t size);
    // Paced as a full-speed unit: 1 ms frames, each carrying one interrupt
    // transfer or 1,216 bulk bytes.
    void SetFullSpeedPacing(bool paced);

    // Runs position data and paced transfers; the unit answers the host without it.
    void Start();
    void Stop();

    // The sizes of the host's bulk OUT transfers, zero-length ones included.
    std::vector<size_t> BulkOutSizes() const;
    // How many times a transport of this unit was opened.
    int OpenCount() const;
    // Whether every transfer the unit had ready has been read.
    bool IsDrained() const;

    // A new, closed transport attached to this unit; the unit must outlive it.
    std::unique_ptr<tarnwick::UsbTransport> NewTransport();
    // Makes the program's link open this unit, until the returned guard goes.
    class LinkGuard {
    public:
        explicit LinkGuard(GarminUsbSimulator& unit);
        ~LinkGuard();
        LinkGuard(const LinkGuard&) = delete;
        LinkGuard& operator=(const LinkGuard&) = delete;
    };

    class Unit;

private:
    std::shared_ptr<Unit> m_unit;
    std::thread m_thread;
};

// A transport that finds no unit: the link's Open fails with its reason.
std::unique_ptr<tarnwick::UsbTransport> NewAbsentUsbTransport();
