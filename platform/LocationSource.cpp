/*
 * Adapts a Qt Positioning source to the LocationSource interface: Qt's position and error signals
 * are filtered and emitted again as LocationReport values and LocationError failures.
 * NewLocationSource uses a test's factory first, else Qt's default source, and turns down a
 * GeoClue source that the system bus cannot serve. NewNmeaLogLocationSource feeds a log file to
 * Qt's simulated NMEA source, and the wrapper keeps the file alongside it.
 */
#include "platform/LocationSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

namespace tarnwick {

namespace {

constexpr int kUpdateIntervalMs = 500;
constexpr const char* kGeoClueService = "org.freedesktop.GeoClue2";

// Qt's GeoClue source is made whether or not the service exists, and without
// one it neither reports nor fails for a long while: a machine whose system
// bus cannot start GeoClue has no location sensor.
bool GeoClueReachable()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kGeoClueService))
        return true;
    // A service that is not running may still be started by the bus on request, and its
    // activatable names list it then.
    const QDBusReply<QStringList> activatable = bus.interface()->call("ListActivatableNames");
    return activatable.isValid() && activatable.value().contains(kGeoClueService);
}

// Any error without its own case, such as UnknownSourceError, becomes Other.
LocationError FromQt(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::NoError:
        return LocationError::None;
    case QGeoPositionInfoSource::AccessError:
        return LocationError::Denied;
    case QGeoPositionInfoSource::ClosedError:
        return LocationError::Closed;
    default:
        return LocationError::Other;
    }
}

// Empty when Qt lacks the attribute or holds NaN for it, so speed or heading stay unset rather
// than NaN.
std::optional<double> Attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute)
{
    if (!info.hasAttribute(attribute))
        return std::nullopt;
    const double value = info.attribute(attribute);
    if (qIsNaN(value))
        return std::nullopt;
    return value;
}

// A Qt position source. Qt's GeoClue source replays the position it saved
// last time as soon as it starts: a report not newer than the one known at
// the start is that replay, not a fix.
class QtLocationSource : public LocationSource {
public:
    explicit QtLocationSource(QGeoPositionInfoSource* source, std::unique_ptr<QFile> log = nullptr)
        : m_source(source), m_log(std::move(log))
    {
        m_source->setParent(this);
        m_source->setUpdateInterval(kUpdateIntervalMs);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                [this](const QGeoPositionInfo& info) { OnPosition(info); });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                [this](QGeoPositionInfoSource::Error error) {
                    const LocationError failure = FromQt(error);
                    // A NoError signal neither clears a stored failure nor emits Failed.
                    if (failure == LocationError::None)
                        return;
                    m_error = failure;
                    emit Failed(failure);
                });
    }
    ~QtLocationSource() override
    {
        // The source goes before the log it reads.
        m_source->stopUpdates();
        // Deleting a child takes it out of the wrapper's children, so QObject's destructor does
        // not delete it twice; m_log is destroyed only after this body.
        delete m_source;
    }

    void Start() override
    {
        // The last position known before starting marks the replay for OnPosition; with none
        // valid, m_knownTime stays invalid and no report is dropped for its age.
        const QGeoPositionInfo known = m_source->lastKnownPosition();
        m_knownTime = known.isValid() ? known.timestamp() : QDateTime();
        // Reset before startUpdates, so a failure signalled during that call is kept; only when
        // none came is the source's own error state read.
        m_error = LocationError::None;
        m_source->startUpdates();
        if (m_error == LocationError::None)
            m_error = FromQt(m_source->error());
    }
    void Stop() override { m_source->stopUpdates(); }
    LocationError Error() const override { return m_error; }

private:
    void OnPosition(const QGeoPositionInfo& info)
    {
        if (!info.isValid())
            return;
        // With a known time, a report lacking a timestamp or not newer is dropped: a known
        // 12:00:00 drops a report at 12:00:00 and keeps one at 12:00:01.
        if (m_knownTime.isValid() && (!info.timestamp().isValid() || info.timestamp() <= m_knownTime))
            return;
        LocationReport report;
        const QGeoCoordinate where = info.coordinate();
        report.latitude = where.latitude();
        report.longitude = where.longitude();
        // Altitude is filled only for a 3D coordinate whose altitude is a number.
        if (where.type() == QGeoCoordinate::Coordinate3D && !qIsNaN(where.altitude()))
            report.altitude = where.altitude();
        if (info.timestamp().isValid())
            report.time = info.timestamp().toUTC();
        report.speed = Attribute(info, QGeoPositionInfo::GroundSpeed);
        report.heading = Attribute(info, QGeoPositionInfo::Direction);
        emit Reported(report);
    }

    QGeoPositionInfoSource* m_source;
    std::unique_ptr<QFile> m_log;
    QDateTime m_knownTime;
    LocationError m_error = LocationError::None;
};

LocationSourceFactory& Factory()
{
    // Made on first use, so setting or reading the factory never meets one that is not yet
    // constructed.
    static LocationSourceFactory factory;
    return factory;
}

} // namespace

std::string LocationErrorName(LocationError error)
{
    switch (error) {
    case LocationError::None:
        return "NoError";
    case LocationError::Denied:
        return "AccessError";
    case LocationError::Closed:
        return "ClosedError";
    case LocationError::Other:
        break;
    }
    return "UnknownSourceError";
}

std::unique_ptr<LocationSource> NewLocationSource()
{
    // A non-empty factory decides alone, even when it returns null.
    if (Factory())
        return Factory()();
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source)
        return nullptr;
    // A GeoClue source without a reachable service is deleted here and counts as no sensor; other
    // plugins are taken as they are.
    if (source->sourceName() == "geoclue2" && !GeoClueReachable()) {
        delete source;
        return nullptr;
    }
    return WrapPositionSource(source);
}

std::unique_ptr<LocationSource> WrapPositionSource(QGeoPositionInfoSource* source)
{
    return std::make_unique<QtLocationSource>(source);
}

void SetLocationSourceFactory(LocationSourceFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<LocationSource> NewNmeaLogLocationSource(const std::string& path)
{
    auto log = std::make_unique<QFile>(QString::fromStdString(path));
    if (!log->open(QIODevice::ReadOnly))
        return nullptr;
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // The source reads the file through a raw pointer while the wrapper owns it; the wrapper's
    // destructor deletes the source first.
    source->setDevice(log.get());
    return std::make_unique<QtLocationSource>(source, std::move(log));
}

} // namespace tarnwick
