// The real sensor's wrapper of a Qt position source: a source that replays
// its saved last position on start, as Qt's GeoClue source does, has that
// replay dropped and the new position passed on.
#include "platform/LocationSource.h"

#include <QGeoPositionInfoSource>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace position_replay_test {

using namespace tarnwick;

namespace {

// A Qt source that, as Qt's GeoClue source does, replays its saved last
// position as soon as it starts, then reports a new one.
class ReplayingSource : public QGeoPositionInfoSource {
public:
    ReplayingSource() : QGeoPositionInfoSource(nullptr)
    {
        m_saved = Position(QDateTime(QDate(2024, 3, 9), QTime(22, 0, 0), Qt::UTC));
    }
    static QGeoPositionInfo Position(const QDateTime& time)
    {
        return QGeoPositionInfo(QGeoCoordinate(-41.29, 174.78, 10), time);
    }
    QGeoPositionInfo lastKnownPosition(bool = false) const override { return m_saved; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override
    {
        QTimer::singleShot(0, this, [this] {
            emit positionUpdated(m_saved);
            emit positionUpdated(Position(m_saved.timestamp().addSecs(60)));
        });
    }
    void stopUpdates() override {}
    void requestUpdate(int) override {}

private:
    QGeoPositionInfo m_saved;
};

TEST(LocationSource, ThePositionReplayedAtTheStartIsDropped)
{
    std::unique_ptr<LocationSource> source = WrapPositionSource(new ReplayingSource);
    std::vector<QDateTime> times;
    QObject::connect(source.get(), &LocationSource::Reported,
                     [&](const LocationReport& report) { times.push_back(report.time); });
    source->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !times.empty(); }, 2000));
    QTest::qWait(10);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], QDateTime(QDate(2024, 3, 9), QTime(22, 1, 0), Qt::UTC));
}

} // namespace

} // namespace position_replay_test
