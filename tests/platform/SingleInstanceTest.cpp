// One instance at a time: the name is taken when free, taken over from a
// socket left behind, and asked of a running instance, which may refuse; the
// requests' bytes and answers, whole or in pieces, from any client, and
// clients that leave before their answer.
#include "platform/SingleInstance.h"
#include "support/TempFolder.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace single_instance_test {

using namespace tarnwick;

namespace {

constexpr SingleInstanceTiming kQuick{/*attempts*/ 6, /*delayMs*/ 50, /*graceMs*/ 200};

// A runtime folder of the test's own (owner-only, as the desktop makes it).
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        m_previous = previous ? previous : "";
        m_hadPrevious = previous != nullptr;
        ::chmod(m_folder.Path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (m_hadPrevious)
            setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    std::string Socket() const { return m_folder.File("Quillon"); }

private:
    TempFolder m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// A running instance on a thread of its own with an event loop, as the
// program's UI thread runs it: once it accepts a close it stops serving after
// its loop ends (the program's settings are saved there).
class RunningInstance : public QThread {
public:
    explicit RunningInstance(bool acceptClose) : m_acceptClose(acceptClose) {}
    ~RunningInstance() override
    {
        quit();
        wait();
    }

    bool Start()
    {
        start();
        while (!m_ready)
            QThread::msleep(5);
        return m_serving;
    }

    std::atomic<int> closeRequests{0};
    std::atomic<int> positions{0};
    float latitude = 0;
    float longitude = 0;
    std::atomic<bool> released{false};
    // The next request is carried out as a move of the 3D view is: events are
    // served in loops of the handler's own (holding is true meanwhile) until
    // no client is connected any more, or for five seconds at most.
    std::atomic<bool> holdNext{false};
    std::atomic<bool> holding{false};
    // From Stall until Resume the instance serves no events, as the program
    // writing a long report between two of its pages.
    void Stall()
    {
        stalled = true;
        QMetaObject::invokeMethod(m_context, [this] {
            while (stalled)
                QThread::msleep(2);
        });
    }
    void Resume() { stalled = false; }
    std::atomic<bool> stalled{false};

protected:
    void run() override
    {
        SingleInstance instance;
        instance.SetHandlers(
            [this, &instance] {
                ++closeRequests;
                Hold(instance);
                if (m_acceptClose)
                    quit(); // the loop ends once the answer is written

                return m_acceptClose.load();
            },
            [this, &instance](float lat, float lon) {
                latitude = lat;
                longitude = lon;
                ++positions;
                Hold(instance);
                return lat > -90.0f; // refuses the far south, to see both answers
            });
        QObject context;
        m_context = &context;
        m_serving = instance.Acquire(kQuick) == SingleInstance::Result::Acquired;
        m_ready = true;
        exec();
        instance.Release();
        released = true;
    }

private:
    void Hold(const SingleInstance& instance)
    {
        if (!holdNext.exchange(false))
            return;
        holding = true;
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            for (const QLocalSocket* client : instance.findChildren<QLocalSocket*>())
                if (client->state() == QLocalSocket::ConnectedState)
                    return;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        look.start(5);
        loop.exec();
        holding = false;
    }

    std::atomic<bool> m_acceptClose;
    QObject* m_context = nullptr; // lives in the instance's thread
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_serving{false};
};

bool IsLive(const std::string& path)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    return socket.waitForConnected(1000);
}

// Sends raw bytes, in pieces with pauses between them, and reads the answer byte.
int RawRequest(const std::string& path, const std::vector<QByteArray>& pieces)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(1000))
        return -1;
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.waitForBytesWritten(1000);
        QThread::msleep(30);
    }
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(2000))
        return -1;
    char answer = 0;
    socket.read(&answer, 1);
    return static_cast<unsigned char>(answer);
}

QByteArray FloatBytes(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char little[4];
    qToLittleEndian(bits, little);
    return QByteArray(little, 4);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    for (int waited = 0; !condition(); waited += 5) {
        if (waited > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

TEST(SingleInstance, TakesAFreeNameForThisUserOnlyAndFreesIt)
{
    RuntimeFolder runtime;
    EXPECT_EQ(SingleInstance::SocketPath().toStdString(), runtime.Socket());
    SingleInstance instance;
    ASSERT_EQ(instance.Acquire(kQuick), SingleInstance::Result::Acquired);
    EXPECT_TRUE(instance.IsServing());
    struct stat status {};
    ASSERT_EQ(::lstat(runtime.Socket().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 077, 0u) << std::oct << status.st_mode;

    instance.Release();
    EXPECT_FALSE(instance.IsServing());
    EXPECT_FALSE(std::filesystem::exists(runtime.Socket()));
    // No instance: nobody answers.
    EXPECT_FALSE(SingleInstance::SendClose(200));
    EXPECT_FALSE(SingleInstance::SendPosition(-41.0f, 174.0f, 200));
}

TEST(SingleInstance, NameLeftBehindIsTakenOverWithoutAsking)
{
    struct Case {
        const char* name;
        bool socket; // a socket nobody listens on, else a plain file
    } cases[] = {{"socket of an instance that died", true}, {"plain file in the way", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeFolder runtime;
        if (c.socket) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, runtime.Socket().c_str(), sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd); // the file stays, nobody listens
        } else {
            std::FILE* file = std::fopen(runtime.Socket().c_str(), "w");
            std::fputs("garbage", file);
            std::fclose(file);
        }
        ASSERT_TRUE(std::filesystem::exists(runtime.Socket()));
        EXPECT_FALSE(IsLive(runtime.Socket()));

        SingleInstance instance;
        EXPECT_EQ(instance.Acquire(SingleInstanceTiming{1, 50, 200}), SingleInstance::Result::Acquired);
        EXPECT_TRUE(IsLive(runtime.Socket()));
    }
}

TEST(SingleInstance, RunningInstanceIsAskedToCloseAndGivesWay)
{
    RuntimeFolder runtime;
    RunningInstance first(/*acceptClose*/ true);
    ASSERT_TRUE(first.Start());

    SingleInstance second;
    EXPECT_EQ(second.Acquire(kQuick), SingleInstance::Result::Acquired);
    EXPECT_GE(first.closeRequests.load(), 1);
    EXPECT_TRUE(first.released);
    EXPECT_TRUE(second.IsServing());
    EXPECT_TRUE(IsLive(runtime.Socket()));
}

TEST(SingleInstance, RefusedCloseLeavesTheRunningInstanceServing)
{
    RuntimeFolder runtime;
    RunningInstance first(/*acceptClose*/ false);
    ASSERT_TRUE(first.Start());

    SingleInstance second;
    EXPECT_EQ(second.Acquire(kQuick), SingleInstance::Result::Busy);
    // Asked again after each refusal, as often as its time allows.
    EXPECT_GE(first.closeRequests.load(), 2);
    EXPECT_LE(first.closeRequests.load(), kQuick.attempts);
    EXPECT_FALSE(second.IsServing());
    EXPECT_FALSE(first.released);
    // The first still answers, so a later start asks it again.
    EXPECT_EQ(SingleInstance::SendClose(), InstanceAnswer::Refused);
    EXPECT_EQ(SingleInstance::SendPosition(-41.25f, 174.75f), InstanceAnswer::Done);
}

TEST(SingleInstance, PositionRequestsCarryTwoLittleEndianFloats)
{
    RuntimeFolder runtime;
    RunningInstance first(/*acceptClose*/ true);
    ASSERT_TRUE(first.Start());

    EXPECT_EQ(SingleInstance::SendPosition(-41.2865f, 174.7762f), InstanceAnswer::Done);
    EXPECT_EQ(first.latitude, -41.2865f);
    EXPECT_EQ(first.longitude, 174.7762f);
    EXPECT_EQ(SingleInstance::SendPosition(-91.0f, 10.0f), InstanceAnswer::Refused);

    // The same request by hand: the byte 2, latitude, longitude; sent in pieces.
    QByteArray request(1, '\x02');
    request += FloatBytes(-45.0f) + FloatBytes(170.5f);
    EXPECT_EQ(RawRequest(runtime.Socket(), {request.left(3), request.mid(3, 4), request.mid(7)}), 0);
    EXPECT_EQ(first.latitude, -45.0f);
    EXPECT_EQ(first.longitude, 170.5f);
    EXPECT_EQ(first.positions.load(), 3);

    // Requests it does not know are refused; a client that says nothing does no harm.
    EXPECT_EQ(RawRequest(runtime.Socket(), {QByteArray("\x07", 1)}), 1);
    EXPECT_EQ(RawRequest(runtime.Socket(), {QByteArray(1, '\0')}), 1);
    {
        QLocalSocket silent;
        silent.connectToServer(QString::fromStdString(runtime.Socket()));
        ASSERT_TRUE(silent.waitForConnected(1000));
    }
    EXPECT_EQ(SingleInstance::SendPosition(-41.0f, 174.0f), InstanceAnswer::Done);
    EXPECT_EQ(first.closeRequests.load(), 0);
}

// Clients that leave before their answer: one whose request is being carried
// out (the handler serving events meanwhile, as a move of the 3D view does),
// for a position and for a close the instance refuses, and one that leaves
// halfway through its request. The instance carries out what it was asked in
// full, writes no answer to a client that is gone, and answers the next one.
TEST(SingleInstance, ClientsThatLeaveBeforeTheirAnswerLeaveTheInstanceServing)
{
    RuntimeFolder runtime;
    RunningInstance first(/*acceptClose*/ false);
    ASSERT_TRUE(first.Start());
    const QByteArray position = QByteArray(1, '\x02') + FloatBytes(-41.5f) + FloatBytes(173.25f);
    struct Case {
        const char* name;
        QByteArray request;
        bool whole; // the handler runs, and the client leaves while it does
        int positions;
        int closeRequests;
    } cases[] = {
        {"a position, gone while it is shown", position, true, 1, 0},
        {"a refused close, gone while it is asked", QByteArray(1, '\x01'), true, 0, 1},
        {"a position, gone halfway through its floats", position.left(6), false, 0, 0},
    };
    int positions = 0;
    int closeRequests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.holdNext = c.whole;
        {
            QLocalSocket client;
            client.connectToServer(QString::fromStdString(runtime.Socket()));
            ASSERT_TRUE(client.waitForConnected(1000));
            client.write(c.request);
            ASSERT_TRUE(client.waitForBytesWritten(1000));
            if (c.whole) {
                ASSERT_TRUE(WaitFor([&] { return first.holding.load(); })) << "the handler did not run";
            }
        } // the client leaves
        if (c.whole) {
            EXPECT_TRUE(WaitFor([&] { return !first.holding.load(); })) << "the handler did not end";
        }
        positions += c.positions;
        closeRequests += c.closeRequests;
        EXPECT_EQ(SingleInstance::SendPosition(-41.0f, 174.0f), InstanceAnswer::Done);
        ++positions;
        EXPECT_EQ(first.positions.load(), positions);
        EXPECT_EQ(first.closeRequests.load(), closeRequests);
        EXPECT_EQ(first.latitude, -41.0f);
    }
    EXPECT_FALSE(first.released);
}

// A new start that gets no answer within its time gives up and says so: the
// running instance, back to its events (a long report written), does not
// carry the withdrawn close out and goes on serving. A client that left
// without saying so, as other programs may, still has its request carried
// out, as before.
TEST(SingleInstance, ARequestWithdrawnByANewStartThatGaveUpIsNotCarriedOut)
{
    RuntimeFolder runtime;
    RunningInstance first(/*acceptClose*/ true);
    ASSERT_TRUE(first.Start());
    first.Stall();
    {
        QLocalSocket silent;
        silent.connectToServer(QString::fromStdString(runtime.Socket()));
        ASSERT_TRUE(silent.waitForConnected(1000));
        silent.write(QByteArray(1, '\x02') + FloatBytes(-43.5f) + FloatBytes(172.5f));
        ASSERT_TRUE(silent.waitForBytesWritten(1000));
    } // leaves without its answer, and without a word
    SingleInstance second;
    EXPECT_EQ(second.Acquire(SingleInstanceTiming{/*attempts*/ 4, /*delayMs*/ 50, /*graceMs*/ 50}),
              SingleInstance::Result::StillRunning);
    EXPECT_FALSE(second.IsServing());
    first.Resume();

    // Requests are carried out in the order they came: this one's answer
    // comes after the earlier ones were dealt with.
    EXPECT_EQ(SingleInstance::SendPosition(-41.0f, 174.0f), InstanceAnswer::Done);
    EXPECT_EQ(first.closeRequests.load(), 0);
    EXPECT_EQ(first.positions.load(), 2);
    EXPECT_FALSE(first.released);
    EXPECT_TRUE(IsLive(runtime.Socket()));
}

} // namespace single_instance_test
