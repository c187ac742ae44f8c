// One running instance per user, the newest winning: the running instance
// serves the local socket "Quillon" in the user's runtime folder; a new one
// asks it to close, waits, and takes the name over. Other programs use the
// same socket to have the running instance show a position.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tarnwick {

// The first byte of a request; a position request is followed by the
// latitude and the longitude in degrees, each a little-endian 32-bit float.
enum class InstanceRequest : uint8_t { Close = 1, Position = 2 };
// The one byte of every answer.
enum class InstanceAnswer : uint8_t { Done = 0, Refused = 1 };

struct SingleInstanceTiming {
    int attempts = 32;     // requests to close the running instance, at most
    int delayMs = 500;     // wait after each before trying to take the name
    int answerMs = 2000;   // how long a running instance has to answer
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
        StillRunning, // the running instance kept the name through every attempt
        Unavailable,  // the name cannot be made (reason in GetLastError)
    };
    // Makes this process the one instance: takes the name when it is free (a
    // socket left behind by an instance that died is removed first), otherwise
    // asks the running instance to close and tries again after the delay. A
    // running instance that refuses goes on serving. On the UI thread, before
    // the window exists: the requests block while they wait.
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
    enum class Attempt { Listening, Asked, Unavailable };
    Attempt TryOnce(const SingleInstanceTiming& timing);
    bool Listen();
    void OnNewConnection();
    // Reads the socket's request; once it is whole, carries it out from the
    // event loop.
    void OnReadyRead(QLocalSocket* socket);
    // Carries the request out and answers the client, when it is still there.
    void Answer(const QPointer<QLocalSocket>& client, const QByteArray& request);
    InstanceAnswer CarryOut(const QByteArray& request);

    QLocalServer* m_server = nullptr;
    CloseHandler m_onClose;
    PositionHandler m_onPosition;
    bool m_closing = false;
    QString m_lastError;
};

} // namespace tarnwick
