#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace tarnwick {
namespace {

constexpr const char* kSocketName = "Quillon";
constexpr const char* kRequestProperty = "tarnwickRequest";
constexpr int kPositionRequestSize = 9;

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

bool PathExists(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Writes the bytes to a connected socket; false when they did not go in time.
bool WriteAll(QLocalSocket& socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    socket.write(bytes);
    socket.flush();
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    return true;
}

// Waits for the one-byte answer to a request written to the socket.
std::optional<InstanceAnswer> ReadAnswer(QLocalSocket& socket, const QDeadlineTimer& deadline)
{
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    char answer = 0;
    socket.read(&answer, 1);
    return answer == static_cast<char>(InstanceAnswer::Done) ? InstanceAnswer::Done : InstanceAnswer::Refused;
}

std::optional<InstanceAnswer> Send(const QByteArray& request, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::SocketPath());
    if (!socket.waitForConnected(timeoutMs) || !WriteAll(socket, request, deadline))
        return std::nullopt;
    return ReadAnswer(socket, deadline);
}

QByteArray CloseRequest()
{
    return QByteArray(1, static_cast<char>(InstanceRequest::Close));
}

// Asks the running instance to close and waits for its answer until the
// deadline. Unanswered by then, the request is withdrawn, so that the running
// instance does not close later with nobody to take over; an answer already
// on its way may still come within the grace.
std::optional<InstanceAnswer> AskToClose(QLocalSocket& running, const QDeadlineTimer& deadline, int graceMs)
{
    if (!WriteAll(running, CloseRequest(), deadline))
        return std::nullopt;
    if (std::optional<InstanceAnswer> answer = ReadAnswer(running, deadline))
        return answer;
    const QDeadlineTimer grace(graceMs);
    if (running.state() != QLocalSocket::ConnectedState ||
        !WriteAll(running, QByteArray(1, static_cast<char>(InstanceRequest::Withdrawn)), grace))
        return std::nullopt;
    return ReadAnswer(running, grace);
}

// The bytes a request of this first byte takes.
int RequestSize(char first)
{
    return static_cast<InstanceRequest>(first) == InstanceRequest::Position ? kPositionRequestSize : 1;
}

bool IsWithdrawn(const QByteArray& after)
{
    return after.contains(static_cast<char>(InstanceRequest::Withdrawn));
}

// What the client has sent after its request and not yet been read, without waiting.
QByteArray ReadWaiting(QLocalSocket& client)
{
    if (client.state() == QLocalSocket::ConnectedState)
        client.waitForReadyRead(0);
    return client.readAll();
}

float FloatAt(const QByteArray& bytes, int offset)
{
    uint32_t bits = qFromLittleEndian<uint32_t>(bytes.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void AppendFloat(QByteArray& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char little[4];
    qToLittleEndian(bits, little);
    bytes.append(little, 4);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    Release();
}

void SingleInstance::SetHandlers(CloseHandler onClose, PositionHandler onPosition)
{
    m_onClose = std::move(onClose);
    m_onPosition = std::move(onPosition);
}

QString SingleInstance::SocketPath()
{
    return RuntimeFolder() + QLatin1Char('/') + QLatin1String(kSocketName);
}

bool SingleInstance::IsServing() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Result SingleInstance::Acquire(const SingleInstanceTiming& timing)
{
    if (IsServing())
        return Result::Acquired;
    m_lastError.clear();
    const QDeadlineTimer deadline(static_cast<qint64>(timing.attempts) * timing.delayMs);
    bool refused = false;
    bool agreed = false;
    for (int attempt = 0; attempt < timing.attempts; ++attempt) {
        std::unique_ptr<QLocalSocket> running;
        switch (TryOnce(deadline, running)) {
        case Attempt::Listening: return Result::Acquired;
        case Attempt::Unavailable: return Result::Unavailable;
        case Attempt::Reached:
            if (std::optional<InstanceAnswer> answer = AskToClose(*running, deadline, timing.graceMs))
                (*answer == InstanceAnswer::Done ? agreed : refused) = true;
            break;
        case Attempt::Unreached: break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(timing.delayMs, deadline.remainingTime())));
    }
    return refused && !agreed ? Result::Busy : Result::StillRunning;
}

SingleInstance::Attempt SingleInstance::TryOnce(const QDeadlineTimer& deadline, std::unique_ptr<QLocalSocket>& running)
{
    // Instances starting together take turns, so that none removes a socket
    // another has just made, taking it for one left behind.
    QLockFile lock(RuntimeFolder() + QLatin1Char('/') + QLatin1String(kSocketName) + QLatin1String(".lock"));
    if (!lock.tryLock(static_cast<int>(deadline.remainingTime()))) {
        if (lock.error() != QLockFile::LockFailedError) {
            m_lastError = QStringLiteral("cannot lock ") + RuntimeFolder() + QStringLiteral("/Quillon.lock");
            return Attempt::Unavailable;
        }
        return Attempt::Unreached; // another instance is starting; its turn first
    }
    const QString path = SocketPath();
    // Qt puts a socket made with access options in place by renaming it over
    // any file of that name, a live socket included: only a free name may be taken.
    if (!PathExists(path))
        return Listen() ? Attempt::Listening : Attempt::Unavailable;

    auto probe = std::make_unique<QLocalSocket>();
    probe->connectToServer(path);
    if (!probe->waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        QLocalSocket::LocalSocketError error = probe->error();
        if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
            return Attempt::Unreached; // alive but not taking the connection in time
        // Nobody listens: an instance that died left its socket behind.
        QLocalServer::removeServer(path);
        return Listen() ? Attempt::Listening : Attempt::Unavailable;
    }
    // The request is asked without the lock: another instance starting meanwhile
    // finds the name taken, as this one does.
    running = std::move(probe);
    return Attempt::Reached;
}

bool SingleInstance::Listen()
{
    auto* server = new QLocalServer(this);
    // Only this user may ask this instance to close or to show a position.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(SocketPath())) {
        m_lastError = SocketPath() + QStringLiteral(": ") + server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::Release()
{
    if (!m_server)
        return;
    m_server->close(); // removes the socket file
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::OnNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        // A client may leave at any time, also while its request is carried
        // out: its socket goes once an event loop comes back to it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
{
    QByteArray received = socket->property(kRequestProperty).toByteArray() + socket->readAll();
    socket->setProperty(kRequestProperty, received);
    if (received.isEmpty() || received.size() < RequestSize(received.at(0)))
        return; // the rest is still on its way
    // One request a connection: what follows it is read only to see whether it was withdrawn.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // Carried out from the event loop, not inside the socket's own signal: a
    // handler may run for long (a move of the 3D view shows its frames from
    // event loops of its own), and a client that leaves meanwhile has its
    // socket deleted there, which must not happen under the socket's feet.
    QMetaObject::invokeMethod(
        this, [this, client = QPointer<QLocalSocket>(socket)] { Answer(client); },
        Qt::QueuedConnection);
}

void SingleInstance::Answer(const QPointer<QLocalSocket>& client)
{
    if (!client)
        return;
    // A request read while this instance served no events (writing a long
    // report) may have been given up since: its client says so after it.
    const QByteArray received = client->property(kRequestProperty).toByteArray() + ReadWaiting(*client);
    const QByteArray request = received.left(RequestSize(received.at(0)));
    if (IsWithdrawn(received.mid(request.size()))) {
        client->disconnectFromServer();
        return;
    }
    const InstanceAnswer answer = CarryOut(request);
    // A client that left before its answer, without withdrawing, has none: the request still counts.
    if (!client || client->state() != QLocalSocket::ConnectedState)
        return;
    const char byte = static_cast<char>(answer);
    client->write(&byte, 1);
    client->flush();
    client->disconnectFromServer();
}

InstanceAnswer SingleInstance::CarryOut(const QByteArray& request)
{
    switch (static_cast<InstanceRequest>(request.at(0))) {
    case InstanceRequest::Close:
        // A second request while this instance is already on its way out is answered alike.
        if (!m_closing)
            m_closing = m_onClose && m_onClose();
        return m_closing ? InstanceAnswer::Done : InstanceAnswer::Refused;
    case InstanceRequest::Position:
        if (m_onPosition && m_onPosition(FloatAt(request, 1), FloatAt(request, 5)))
            return InstanceAnswer::Done;
        break;
    }
    return InstanceAnswer::Refused;
}

std::optional<InstanceAnswer> SingleInstance::SendClose(int timeoutMs)
{
    return Send(CloseRequest(), timeoutMs);
}

std::optional<InstanceAnswer> SingleInstance::SendPosition(float latitude, float longitude, int timeoutMs)
{
    QByteArray request(1, static_cast<char>(InstanceRequest::Position));
    AppendFloat(request, latitude);
    AppendFloat(request, longitude);
    return Send(request, timeoutMs);
}

} // namespace tarnwick
