/*
 * Carries one file path from a starting program to a running one over a local socket, with both
 * ends using the frame built by requestOf. The sender blocks until the answer byte or a deadline.
 * The server is driven by signals: it lets a request gather in its socket's buffer, then queues
 * the path until takeRequests collects it. The start lock shares no state with either end.
 */
#include "handover.h"

#include "runtime/runtime.h"
#include "settings/enginetext.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QtEndian>
#include <memory>

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'H', 'O'};
constexpr qsizetype kHeaderSize = 8;
constexpr quint32 kLongestPath = 64 * 1024;
constexpr char kAcknowledgement = 'A';
// A connection that has not sent its whole request by then is dropped.
constexpr int kRequestTimeoutMs = 5000;

QByteArray requestOf(const QString& filePath) {
    const QByteArray path = filePath.toUtf8();
    QByteArray request(kMagic, 4);
    char length[4];
    qToBigEndian<quint32>(quint32(path.size()), length);
    request.append(length, 4);
    request.append(path);
    return request;
}

} // namespace

QString handOverSocketPath(const QString& programName) {
    const std::string folder = qvruntime::privateFolder();
    if (folder.empty())
        return QString();
    return fromEngineText(folder) + u'/' + programName + QStringLiteral("-MainWindow.socket");
}

HandOverAnswer sendHandOver(const QString& socketPath, const QString& filePath,
                            int connectTimeoutMs, int answerTimeoutMs) {
    if (socketPath.isEmpty())
        return HandOverAnswer::NoInstance;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOverAnswer::NoInstance;
    socket.write(requestOf(filePath));
    // A failed write needs no check here: no answer byte follows, so the result is NoInstance.
    socket.waitForBytesWritten(connectTimeoutMs);
    QDeadlineTimer deadline(answerTimeoutMs);
    // Waits with the time remaining, so repeated wake-ups cannot stretch the limit; a closed
    // connection ends the wait early.
    while (socket.bytesAvailable() < 1 && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    char answer = 0;
    const bool acknowledged =
        socket.bytesAvailable() > 0 && socket.read(&answer, 1) == 1 && answer == kAcknowledgement;
    socket.disconnectFromServer();
    return acknowledged ? HandOverAnswer::Delivered : HandOverAnswer::NoInstance;
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HandOverServer::acceptConnections);
}

bool HandOverServer::listen(const QString& socketPath) {
    if (socketPath.isEmpty())
        return false;
    if (server_.listen(socketPath))
        return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A leftover socket file keeps the address in use, so it is removed before the one retry.
    // Other errors return above, leaving the file alone.
    QLocalServer::removeServer(socketPath);
    return server_.listen(socketPath);
}

QStringList HandOverServer::takeRequests() {
    QStringList taken;
    taken.swap(requests_);
    return taken;
}

void HandOverServer::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The socket is the timer's context, so a socket deleted earlier cancels its timeout.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // now.
        readRequest(socket);
    }
}

// The request stays in the socket's buffer until it is complete; a request that is not ours or
// too long closes the connection unanswered.
void HandOverServer::readRequest(QLocalSocket* socket) {
    if (socket->property("answered").toBool() || socket->bytesAvailable() < kHeaderSize)
        return;
    // Peeking leaves the header in place, so each later call can judge the request from its start
    // again.
    const QByteArray header = socket->peek(kHeaderSize);
    const quint32 length = qFromBigEndian<quint32>(header.constData() + 4);
    if (!header.startsWith(QByteArray(kMagic, 4)) || length > kLongestPath) {
        socket->abort();
        return;
    }
    // A 5-byte path needs 8 + 5 = 13 bytes; with 10 there, the next readyRead tries again.
    if (socket->bytesAvailable() < kHeaderSize + qint64(length))
        return;
    socket->read(kHeaderSize);
    requests_.append(QString::fromUtf8(socket->read(length)));
    // Keeps bytes sent after the request from being queued as a second one.
    socket->setProperty("answered", true);
    socket->write(&kAcknowledgement, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit requestReceived();
}

struct StartLock::Mark {
    explicit Mark(const std::string& name) : mark(name) {}
    qvruntime::NamedMark mark;
};

StartLock::StartLock(const QString& programName) {
    const std::string name = toEngineText(programName + QStringLiteral("-start"));
    QDeadlineTimer deadline(5000);
    for (;;) {
        // Every try needs a new mark; a failed one is destroyed before the next is made. The
        // deadline is checked after trying, so at least one attempt happens.
        auto mark = std::make_unique<Mark>(name);
        if (mark->mark.held()) {
            mark_ = mark.release();
            return;
        }
        if (deadline.hasExpired())
            return;
        QThread::msleep(20);
    }
}

StartLock::~StartLock() {
    delete mark_;
}

bool StartLock::held() const {
    return mark_ != nullptr;
}
