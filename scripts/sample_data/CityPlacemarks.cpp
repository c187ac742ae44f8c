/*
 * Reads a big-endian Qt data stream of city records. The magic number and version are checked
 * first, then records are read until the end of the file. Records whose country code matches are
 * kept, with their coordinates converted from radians to degrees. After any failure the output
 * list is left empty and a reason is set.
 */
#include "CityPlacemarks.h"

#include <QDataStream>
#include <QFile>
#include <QString>

#include <cmath>

namespace tarnwick::sample {

namespace {

constexpr quint32 kMagic = 0x31415926;
constexpr qint32 kVersion = 13;

// The field order and types must match the stream exactly, because operator>> reads them in this
// sequence and nothing in the stream marks where one field ends.
struct Record {
    QString name;
    double lon = 0;
    double lat = 0;
    double altitude = 0;
    QString featureClass;
    QString state;
    QString country;
    QString other;
    double area = 0;
    qint64 population = 0;
    qint16 zoomLevel = 0;
    qint8 spare = 0;
};

QDataStream& operator>>(QDataStream& in, Record& record)
{
    return in >> record.name >> record.lon >> record.lat >> record.altitude >> record.featureClass >> record.state >>
           record.country >> record.other >> record.area >> record.population >> record.zoomLevel >> record.spare;
}

} // namespace

bool ReadCityPlacemarks(const std::string& path, const std::string& countryCode, std::vector<Town>& towns,
                        std::string* reason)
{
    towns.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = "cannot open " + path;
        return false;
    }
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    // Makes every double field take eight bytes in the stream.
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 magic = 0;
    qint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion) {
        *reason = path + " is not a placemark cache of version " + std::to_string(kVersion);
        return false;
    }
    const QString country = QString::fromStdString(countryCode);
    while (!in.atEnd()) {
        Record record;
        in >> record;
        // A truncated record sets the stream's status. Non-finite coordinates are also treated as
        // a broken record, and the towns gathered so far are discarded.
        if (in.status() != QDataStream::Ok || !std::isfinite(record.lon) || !std::isfinite(record.lat)) {
            *reason = path + " ends inside a record";
            towns.clear();
            return false;
        }
        // Country codes compare exactly, case included. A kept record with lon 3.0 radians becomes
        // about 171.9 degrees.
        if (record.country == country)
            towns.push_back({record.name.toStdString(), record.lon * 180.0 / M_PI, record.lat * 180.0 / M_PI,
                             record.population});
    }
    return true;
}

} // namespace tarnwick::sample
