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

#include <cstring>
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

// Waits for the one-byte answer to a request written to a connected socket.
std::optional<InstanceAnswer> ReadAnswer(QLocalSocket& socket, const QByteArray& request, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    socket.write(request);
    socket.flush();
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
    char answer = 0;
    socket.read(&answer, 1);
    return answer == static_cast<char>(InstanceAnswer::Done) ? InstanceAnswer::Done : InstanceAnswer::Refused;
}

std::optional<InstanceAnswer> Send(const QByteArray& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    return ReadAnswer(socket, request, timeoutMs);
}

QByteArray CloseRequest()
{
    return QByteArray(1, static_cast<char>(InstanceRequest::Close));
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
    for (int attempt = 0; attempt < timing.attempts; ++attempt) {
        switch (TryOnce(timing)) {
        case Attempt::Listening: return Result::Acquired;
        case Attempt::Unavailable: return Result::Unavailable;
        case Attempt::Asked: break;
        }
        QThread::msleep(static_cast<unsigned long>(timing.delayMs));
    }
    return Result::StillRunning;
}

SingleInstance::Attempt SingleInstance::TryOnce(const SingleInstanceTiming& timing)
{
    // Instances starting together take turns, so that none removes a socket
    // another has just made, taking it for one left behind.
    QLockFile lock(RuntimeFolder() + QLatin1Char('/') + QLatin1String(kSocketName) + QLatin1String(".lock"));
    if (!lock.tryLock(2 * timing.answerMs + timing.delayMs)) {
        if (lock.error() != QLockFile::LockFailedError) {
            m_lastError = QStringLiteral("cannot lock ") + RuntimeFolder() + QStringLiteral("/Quillon.lock");
            return Attempt::Unavailable;
        }
        return Attempt::Asked; // another instance is starting; its turn first
    }
    const QString path = SocketPath();
    // Qt puts a socket made with access options in place by renaming it over
    // any file of that name, a live socket included: only a free name may be taken.
    if (!PathExists(path))
        return Listen() ? Attempt::Listening : Attempt::Unavailable;

    QLocalSocket probe;
    probe.connectToServer(path);
    if (!probe.waitForConnected(timing.answerMs)) {
        QLocalSocket::LocalSocketError error = probe.error();
        if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
            return Attempt::Asked; // alive but not answering in time
        // Nobody listens: an instance that died left its socket behind.
        QLocalServer::removeServer(path);
        return Listen() ? Attempt::Listening : Attempt::Unavailable;
    }
    ReadAnswer(probe, CloseRequest(), timing.answerMs);
    return Attempt::Asked;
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
    QByteArray request = socket->property(kRequestProperty).toByteArray() + socket->readAll();
    if (request.isEmpty())
        return;
    if (static_cast<InstanceRequest>(request.at(0)) == InstanceRequest::Position &&
        request.size() < kPositionRequestSize) {
        socket->setProperty(kRequestProperty, request); // the rest is still on its way
        return;
    }
    socket->setProperty(kRequestProperty, QVariant());
    // One request a connection: whatever follows it is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // Carried out from the event loop, not inside the socket's own signal: a
    // handler may run for long (a move of the 3D view shows its frames from
    // event loops of its own), and a client that leaves meanwhile has its
    // socket deleted there, which must not happen under the socket's feet.
    QMetaObject::invokeMethod(
        this, [this, client = QPointer<QLocalSocket>(socket), request] { Answer(client, request); },
        Qt::QueuedConnection);
}

void SingleInstance::Answer(const QPointer<QLocalSocket>& client, const QByteArray& request)
{
    const InstanceAnswer answer = CarryOut(request);
    // A client that left before its answer has none: the request still counts.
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
