// One running instance per user, the newest winning: the running instance
// serves the local socket "Quillon" in the user's runtime folder; a new one
// asks it to close, waits, and takes the name over. Other programs use the
// same socket to have the running instance show a position.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tarnwick {

// The first byte of a request; a position request is followed by the
// latitude and the longitude in degrees, each a little-endian 32-bit float.
// A client that gives up waiting for its answer may say so by sending
// Withdrawn after its request: the request is then not carried out.
enum class InstanceRequest : uint8_t { Withdrawn = 0, Close = 1, Position = 2 };
// The one byte of every answer.
enum class InstanceAnswer : uint8_t { Done = 0, Refused = 1 };

struct SingleInstanceTiming {
    int attempts = 32;   // requests to close the running instance, at most
    int delayMs = 500;   // the wait after each; the new start waits attempts × delayMs in all
    int graceMs = 500;   // how long an answer on its way may still come once the new start gave up
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // True when the running instance goes ahead with closing.
    using CloseHandler = std::function<bool()>;
    // True when the position was shown.
    using PositionHandler = std::function<bool(float latitude, float longitude)>;

    explicit SingleInstance(QObject* parent = nullptr);
    // Frees the name when it is held.
    ~SingleInstance() override;

    void SetHandlers(CloseHandler onClose, PositionHandler onPosition);

    enum class Result {
        Acquired,     // this process is the one instance and serves the name
        Busy,         // the running instance refused to close: work it must not cut off runs
        StillRunning, // it did not answer in time, or agreed to close and had not gone by the end
        Unavailable,  // the name cannot be made (reason in GetLastError)
    };
    // Makes this process the one instance: takes the name when it is free (a
    // socket left behind by an instance that died is removed first), otherwise
    // asks the running instance to close, and asks again after the delay while
    // it refuses or is on its way out, until it has freed the name. It waits
    // attempts × delay in all: a request still unanswered then is withdrawn,
    // and the running instance goes on serving. On the UI thread, before the
    // window exists: the requests block while they wait.
    Result Acquire(const SingleInstanceTiming& timing = {});
    const QString& GetLastError() const { return m_lastError; }
    bool IsServing() const;
    // Stops serving and frees the name (after the settings were saved, so a
    // new instance reads what this one wrote).
    void Release();

    // "<runtime folder>/Quillon".
    static QString SocketPath();

    // What a new instance or another program sends; no value when no instance
    // answered within the time.
    static std::optional<InstanceAnswer> SendClose(int timeoutMs = 2000);
    static std::optional<InstanceAnswer> SendPosition(float latitude, float longitude, int timeoutMs = 2000);

private:
    enum class Attempt { Listening, Reached, Unreached, Unavailable };
    // Takes the name when it is free or left behind; else connects to the
    // running instance (running), unless it does not take the connection in time.
    Attempt TryOnce(const QDeadlineTimer& deadline, std::unique_ptr<QLocalSocket>& running);
    bool Listen();
    void OnNewConnection();
    // Reads the socket's request; once it is whole, carries it out from the
    // event loop.
    void OnReadyRead(QLocalSocket* socket);
    // Carries the client's request out, unless the client has withdrawn it,
    // and answers the client, when it is still there.
    void Answer(const QPointer<QLocalSocket>& client);
    InstanceAnswer CarryOut(const QByteArray& request);

    QLocalServer* m_server = nullptr;
    CloseHandler m_onClose;
    PositionHandler m_onPosition;
    bool m_closing = false;
    QString m_lastError;
};

} // namespace tarnwick
