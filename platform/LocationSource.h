// The computer's own location sensor behind a small interface: a source of
// position reports and of its failures. The real one is Qt Positioning's
// default source (GeoClue on Linux); tests replace the factory with a fake, or
// read an NMEA log through Qt's simulated NMEA source.
#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QGeoPositionInfoSource;

namespace tarnwick {

// One report of the sensor; what it does not know stays empty.
struct LocationReport {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    std::optional<double> altitude; // metres
    QDateTime time;                 // UTC; invalid when the report has none
    std::optional<double> speed;    // metres per second
    std::optional<double> heading;  // degrees clockwise from true north
};

// How a source fails: access refused, the service closed, anything else.
enum class LocationError { None, Denied, Closed, Other };

// The name the error is reported by.
std::string LocationErrorName(LocationError error);

class LocationSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for reports (about every 500 ms); a failure may be signalled at once.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // The last failure, None when there was none.
    virtual LocationError Error() const = 0;

signals:
    void Reported(const tarnwick::LocationReport& report);
    void Failed(tarnwick::LocationError error);
};

using LocationSourceFactory = std::function<std::unique_ptr<LocationSource>()>;

// The sensor of this computer; null when there is none. Made by the factory
// a test has set, else Qt's default source.
std::unique_ptr<LocationSource> NewLocationSource();
// Replaces how sources are made; an empty factory restores the real one.
void SetLocationSourceFactory(LocationSourceFactory factory);
// Wraps a Qt position source (taking it over), as the real sensor is wrapped.
std::unique_ptr<LocationSource> WrapPositionSource(QGeoPositionInfoSource* source);
// A source that replays an NMEA log at the pace of its own times, as a
// receiver would send it; null when the file cannot be opened.
std::unique_ptr<LocationSource> NewNmeaLogLocationSource(const std::string& path);

} // namespace tarnwick

Q_DECLARE_METATYPE(tarnwick::LocationReport)
