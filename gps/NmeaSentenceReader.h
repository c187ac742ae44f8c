// Positions from the NMEA 0183 sentences of a receiver: the checksum test,
// GGA (position, altitude) and RMC (position, date, speed, course) from any
// talker, and the speed estimated from recent fixes while no RMC speed arrives.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringXVector.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>

namespace tarnwick {

// A line as taken from the port, its line end included: '$', the characters
// whose exclusive-or the two hexadecimal digits after '*' give (either case).
bool IsValidNmeaSentence(const CByteStream& line);

class NmeaSentenceReader {
public:
    // Fixes kept for the speed estimate.
    static constexpr int kKeptFixes = 20;
    // An estimate is made once this long has passed without an RMC speed.
    static constexpr uint32_t kSpeedEstimateAfterMs = 4000;

    // Altitude, speed and heading 0, the speed taken now, no fixes kept.
    void Start(uint32_t tick);
    // Reads one line (tick: GetTickCount32 now; utcNow: the computer's clock
    // in UTC as an OLE date); true with the fix when the line gives one.
    // m_Speed and m_Heading then hold what goes with it.
    bool Read(const CByteStream& line, uint32_t tick, double utcNow, CGeoPoint& fix);

    // Metres, of the last GGA sentence that gave a fix.
    int m_NmeaAltitude = 0;
    // Metres per second, smoothed.
    double m_Speed = 0;
    // When the last speed was taken from a sentence.
    uint32_t m_SpeedTick = 0;
    // Whole degrees; 0 until a course has been read.
    int m_Heading = 0;
    // The last fixes, oldest first.
    CGeoPath m_Fixes{0};

private:
    bool ReadGga(const CStringXVector& fields, uint32_t tick, double utcNow, CGeoPoint& fix);
    bool ReadRmc(const CStringXVector& fields, uint32_t tick, double utcNow, CGeoPoint& fix);
    void Keep(const CGeoPoint& fix);
    void EstimateSpeed(uint32_t tick);
};

} // namespace tarnwick
