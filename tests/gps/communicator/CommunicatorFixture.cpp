/*
 * Gives each communicator test its own settings and data folders inside a temporary folder, with a
 * receiver table listing every simulated unit, and stops every simulator the test added once it
 * ends. AddUnit creates a simulator, loads sample content if asked, and points a COM port setting
 * at the simulator's device path. NewCommunicator then builds a communicator for that port number.
 * Watchdog, WhenTrue and CancelAfter act through Qt timers, so they only run while a transfer
 * serves the event loop.
 */
#include "CommunicatorFixture.h"

#include "gps/UtcClock.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <cstdlib>
#include <memory>

using namespace tarnwick::test;

void CommunicatorTest::SetUp()
{
    // Settings go under the test's folder, so COM port names and saved window places never pass
    // from one test to another.
    tarnwick::RedirectSettingsFolder((m_folder.Path() / "settings").string());
    // The final 1 overwrites any value already set; TearDown removes the variable again.
    setenv("TARNWICK_DATA_DIR", m_folder.Path().c_str(), 1);
    std::vector<ReceiverEntry> entries;
    for (const SimUnit& unit : SimUnits())
        entries.push_back(SimTableEntry(unit));
    WriteTable(entries);
}

void CommunicatorTest::TearDown()
{
    // The simulators are stopped here, before the fixture and its folder are destroyed.
    for (auto& unit : m_units)
        unit->Stop();
    unsetenv("TARNWICK_DATA_DIR");
}

GarminSimulator& CommunicatorTest::AddUnit(const SimUnit& unit, int port, bool withContent)
{
    m_units.push_back(std::make_unique<GarminSimulator>(unit.profile));
    GarminSimulator& simulator = *m_units.back();
    if (withContent)
        LoadSampleContent(simulator, unit);
    SetPortDevice(port, simulator.DevicePath());
    return simulator;
}

void CommunicatorTest::SetPortDevice(int port, const std::string& path)
{
    // An ASSERT inside a helper returns only from the helper; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM" + std::to_string(port), path, "Machine"));
}

void CommunicatorTest::WriteTable(const std::vector<ReceiverEntry>& entries)
{
    ASSERT_TRUE(WriteGpsProtocols(m_folder.Path().string(), entries));
}

std::unique_ptr<CGarminCommunicatorDialog> CommunicatorTest::NewCommunicator(int port)
{
    auto communicator = std::make_unique<CGarminCommunicatorDialog>();
    communicator->m_nPort = port;
    // The line settings are fixed; only the port number chooses which COM setting, and so which
    // device path, is used.
    communicator->m_PortSettings = "9600,N,8,1";
    return communicator;
}

std::vector<std::string> CommunicatorTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const tarnwick::MessageBoxRequest& request : m_boxes.Requests())
        boxes.push_back(request.caption + ": " + request.text);
    return boxes;
}

Watchdog::Watchdog(CBaseGarminCommunicatorDialog& communicator, int seconds)
{
    m_timer.setSingleShot(true);
    QPointer<CBaseGarminCommunicatorDialog> watched(&communicator);
    // The QPointer turns null if the communicator is destroyed first, so a late time-out only
    // records the failure. Destroying the Watchdog destroys its timer, which then never fires.
    QObject::connect(&m_timer, &QTimer::timeout, [watched, seconds] {
        ADD_FAILURE() << "the transfer still ran after " << seconds << " s; Cancel pressed";
        if (watched)
            watched->close();
    });
    m_timer.start(seconds * 1000);
}

Watchdog::~Watchdog() = default;

void WhenTrue(std::function<bool()> condition, std::function<void()> action, int timeoutMs)
{
    // The timer deletes itself after its last tick. The tick count is shared through a pointer
    // because the lambda cannot change its own copied values. It counts ticks, not clock time: a
    // 10000 ms limit is 500 ticks of 20 ms, which take longer whenever the event loop is served
    // late. The action runs on time-out as well as when the condition holds.
    auto* timer = new QTimer;
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, action, started, timeoutMs] {
        *started += 20;
        if (condition() || *started >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start(20);
}

void CancelAfter(CBaseGarminCommunicatorDialog& communicator, int milliseconds)
{
    QPointer<CBaseGarminCommunicatorDialog> watched(&communicator);
    QTimer::singleShot(milliseconds, [watched] {
        if (!watched)
            return;
        // If the window has no child of that name, nothing is pressed.
        if (auto* button = watched->findChild<QAbstractButton*>(QStringLiteral("32002")))
            button->click();
    });
}

void CollectLiveFix(void* context, CGeoPoint point, double speed, int heading)
{
    // The context must point to a std::vector<LiveFix>.
    static_cast<std::vector<LiveFix>*>(context)->push_back({point, speed, heading});
}

double Degrees(int32_t semicircles)
{
    // 2^31 semicircles make 180 degrees, so 1073741824 gives 90.0.
    return semicircles * 180.0 / 2147483648.0;
}

double GarminTimeToOle(uint32_t seconds)
{
    // Days are counted at 86400 s each, so 86400 gives 1 January 1990 00:00 UTC.
    return tarnwick::UtcOleDate(1989, 12, 31, 0) + seconds / 86400.0;
}
