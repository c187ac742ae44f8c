/*
 * Parses a .pn2 stream into a flat list of rings. ReadPn2Rings checks the header, then reads items
 * until the header's ring count is reached, unwrapping groups into their member rings. ReadRing
 * reads each ring's kind, id and node count, and ReadNodes expands absolute and relative nodes
 * into degrees. Any failure leaves the list empty and sets a reason.
 */
#include "Pn2File.h"

#include <QDataStream>
#include <QFile>
#include <QString>

namespace tarnwick::sample {

namespace {

constexpr qint8 kPn2Version = 2;
constexpr qint8 kPn2Group = 4;
// Half arc-minutes are 120 to a degree, so a stored 21000 becomes 175 degrees.
constexpr double kPn2UnitsPerDegree = 120.0;

bool ReadNodes(QDataStream& in, qint32 absoluteNodes, std::vector<LonLat>& points)
{
    for (qint32 i = 0; i < absoluteNodes && in.status() == QDataStream::Ok; ++i) {
        qint16 lat = 0;
        qint16 lon = 0;
        qint16 relativeNodes = 0;
        in >> lat >> lon >> relativeNodes;
        // A negative relative-node count is refused.
        if (relativeNodes < 0)
            return false;
        // Relative nodes are offsets from this absolute node, not from the point before them.
        // Example: lat 100 and dLat -3 give 97/120 degrees.
        points.push_back({lon / kPn2UnitsPerDegree, lat / kPn2UnitsPerDegree});
        for (qint16 j = 0; j < relativeNodes && in.status() == QDataStream::Ok; ++j) {
            qint8 dLat = 0;
            qint8 dLon = 0;
            in >> dLat >> dLon;
            points.push_back({(lon + dLon) / kPn2UnitsPerDegree, (lat + dLat) / kPn2UnitsPerDegree});
        }
    }
    // A short read shows only in the stream status, which is checked here after the loops so that
    // a truncated file fails.
    return in.status() == QDataStream::Ok;
}

bool ReadRing(QDataStream& in, qint8 kind, Pn2Ring& ring)
{
    // Only kinds 0 to 3 are rings; a group byte (4) met here, as a group member, is refused along
    // with any unknown kind.
    if (kind < Pn2Ring::Line || kind > Pn2Ring::InnerBoundary)
        return false;
    qint32 id = 0;
    qint32 absoluteNodes = 0;
    in >> id >> absoluteNodes;
    if (in.status() != QDataStream::Ok || absoluteNodes < 0)
        return false;
    ring.kind = kind;
    ring.featureId = id;
    return ReadNodes(in, absoluteNodes, ring.points);
}

} // namespace

bool ReadPn2Rings(const std::string& path, std::vector<Pn2Ring>& rings, std::string* reason)
{
    rings.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = "cannot open " + path;
        return false;
    }
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    qint8 version = 0;
    qint32 count = 0;
    qint8 colours = 0;
    in >> version >> count >> colours;
    if (in.status() != QDataStream::Ok || version != kPn2Version || count < 0 || colours != 0) {
        *reason = path + " is not a polygon file of version 2 without colours";
        return false;
    }
    const auto fail = [&] {
        *reason = path + " ends inside a ring or holds an unknown kind of item";
        rings.clear();
        return false;
    };
    // A group whose members run past the count is still read whole; the loop only stops before the
    // next item.
    while (static_cast<qint32>(rings.size()) < count) {
        qint8 kind = 0;
        in >> kind;
        qint8 members = 1;
        // The group's own id is read and dropped. Each member carries its own kind byte: the first
        // is read here and the rest inside the loop.
        if (kind == kPn2Group) {
            qint32 id = 0;
            in >> id >> members;
            if (members <= 0)
                return fail();
            in >> kind;
        }
        for (qint8 i = 0; i < members; ++i) {
            if (i > 0)
                in >> kind;
            Pn2Ring ring;
            if (!ReadRing(in, kind, ring))
                return fail();
            rings.push_back(std::move(ring));
        }
    }
    return true;
}

} // namespace tarnwick::sample
