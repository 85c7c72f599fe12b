// The single-instance hand-over: a second start of the same edition passes its file to the
// running modeller through a local socket of this user (in the private runtime folder) and ends
// once the running one has acknowledged it. A start that gets no acknowledgement in time takes
// the socket over and runs as the first instance, so no stored flag can keep later starts from
// running.
//
// The request: the bytes "QVHO", the length of the path (32-bit, big-endian) and the path in
// UTF-8 (an empty path brings the running window to the front only). The answer: one byte 'A'
// once the request is queued.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

// The socket of the edition's main window in the private runtime folder; empty when there is
// no private folder (then every start runs on its own).
QString handOverSocketPath(const QString& programName);

enum class HandOverAnswer { Delivered, NoInstance };

// Connects to the running instance and hands the path over. NoInstance when nothing listens,
// the socket is stale, or no acknowledgement comes within the time limits.
HandOverAnswer sendHandOver(const QString& socketPath, const QString& filePath,
                            int connectTimeoutMs = 1000, int answerTimeoutMs = 3000);

class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);

    // Listens on the path, replacing a socket file that no instance answers on (the caller has
    // found nobody listening). False when the path cannot be listened on.
    bool listen(const QString& socketPath);
    bool isListening() const { return server_.isListening(); }
    QString socketPath() const { return server_.fullServerName(); }

    // The requests received and not yet taken, oldest first.
    QStringList takeRequests();
    bool hasRequests() const { return !requests_.isEmpty(); }

signals:
    void requestReceived();

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QLocalServer server_;
    QStringList requests_;
};

// Serialises the starts of one edition (a lock in the private runtime folder), so that two
// starts at the same moment do not both take the socket. Waits a few seconds at most; a start
// that cannot get it goes on without.
class StartLock {
public:
    explicit StartLock(const QString& programName);
    ~StartLock();
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    bool held() const;

private:
    struct Mark;
    Mark* mark_ = nullptr;
};
