// The single-instance hand-over, in process and with real second starts of the staged program.
#include "modellertest.h"

#include "mainwindow/handover.h"
#include "settings/qvregistclass.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace modellertest;
using namespace std::chrono_literals;

namespace {

QString program() {
    return QString::fromLatin1(currentEdition().programName);
}

// Blocks on another thread while this one runs the event loop that the server answers in.
template <typename F> auto whileServing(F work) {
    auto result = std::async(std::launch::async, work);
    waitUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }, 20000);
    return result.get();
}

HandOverAnswer sendWhileServing(const QString& socket, const QString& path) {
    return whileServing([=] { return sendHandOver(socket, path); });
}

// Writes raw bytes to the socket and gives what came back before the connection closed.
QByteArray rawExchange(const QString& socketPath, const QByteArray& bytes) {
    return whileServing([=] {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(1000))
            return QByteArray("no connection");
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
        QByteArray answer;
        while (socket.waitForReadyRead(1500))
            answer += socket.readAll();
        return answer + socket.readAll();
    });
}

// A socket file that nobody listens on, as an instance that was killed leaves it.
void makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toUtf8();
    ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        socket_ = handOverSocketPath(program());
        ASSERT_FALSE(socket_.isEmpty());
        QLocalServer::removeServer(socket_);
    }
    void TearDown() override {
        for (QProcess* p : running_) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
            delete p;
        }
        QLocalServer::removeServer(socket_);
    }

    QProcess* start(const QStringList& arguments, const QString& folder = QString()) {
        auto* process = new QProcess;
        running_.push_back(process);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The programs' run records stay in a data folder of the test's own, however they end.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data_.path()));
        process->setProcessEnvironment(env);
        if (!folder.isEmpty())
            process->setWorkingDirectory(folder);
        process->start(programPath(), arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // The started program has become the first instance when it answers a hand-over itself.
    bool answersAsFirstInstance(QProcess* process) {
        return waitUntil(
            [&] {
                return process->state() == QProcess::Running &&
                       sendHandOver(socket_, QString(), 300, 1000) == HandOverAnswer::Delivered;
            },
            20000);
    }

    QString socket_;
    std::vector<QProcess*> running_;
    qvtest::TempDir data_;
};

} // namespace

TEST_F(HandOver, ServerQueuesTheRequestAndAcknowledges) {
    HandOverServer server;
    ASSERT_TRUE(server.listen(socket_));
    int received = 0;
    QObject::connect(&server, &HandOverServer::requestReceived, [&] { ++received; });
    const QString japanese = QStringLiteral("/home/user/住宅/家.qzm");
    EXPECT_EQ(sendWhileServing(socket_, QStringLiteral("/home/user/a.qzm")),
              HandOverAnswer::Delivered);
    EXPECT_EQ(sendWhileServing(socket_, japanese), HandOverAnswer::Delivered);
    EXPECT_EQ(sendWhileServing(socket_, QString()), HandOverAnswer::Delivered);
    EXPECT_EQ(received, 3);
    EXPECT_EQ(server.takeRequests(),
              QStringList({QStringLiteral("/home/user/a.qzm"), japanese, QString()}));
    EXPECT_FALSE(server.hasRequests());
}

TEST_F(HandOver, NobodyListeningMeansNoInstance) {
    EXPECT_EQ(sendHandOver(socket_, QStringLiteral("/a.qzm")), HandOverAnswer::NoInstance);
    EXPECT_EQ(sendHandOver(QString(), QStringLiteral("/a.qzm")), HandOverAnswer::NoInstance);
    makeStaleSocket(socket_);
    EXPECT_EQ(sendHandOver(socket_, QStringLiteral("/a.qzm")), HandOverAnswer::NoInstance);
    // The next first instance takes the stale socket over.
    HandOverServer server;
    ASSERT_TRUE(server.listen(socket_));
    EXPECT_EQ(sendWhileServing(socket_, QStringLiteral("/a.qzm")), HandOverAnswer::Delivered);
}

TEST_F(HandOver, ListenerThatNeverAnswersMeansNoInstance) {
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socket_));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(
        whileServing([&] { return sendHandOver(socket_, QStringLiteral("/a.qzm"), 500, 400); }),
        HandOverAnswer::NoInstance);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

TEST_F(HandOver, ForeignOrOversizedRequestsAreDroppedUnanswered) {
    HandOverServer server;
    ASSERT_TRUE(server.listen(socket_));
    EXPECT_EQ(rawExchange(socket_, QByteArray("HELLO WORLD")), QByteArray());
    QByteArray tooLong("QVHO\x7f\x00\x00\x00", 8);
    EXPECT_EQ(rawExchange(socket_, tooLong + QByteArray(64, 'x')), QByteArray());
    EXPECT_FALSE(server.hasRequests());
    // A well-formed request still gets through afterwards.
    EXPECT_EQ(sendWhileServing(socket_, QStringLiteral("/b.hsd")), HandOverAnswer::Delivered);
    EXPECT_EQ(server.takeRequests(), QStringList({QStringLiteral("/b.hsd")}));
}

TEST_F(HandOver, StartLockIsTakenAndGivenBack) {
    {
        StartLock lock(program());
        EXPECT_TRUE(lock.held());
    }
    StartLock again(program());
    EXPECT_TRUE(again.held());
}

// A real second start hands its file over to the listening instance and ends.
TEST_F(HandOver, SecondStartHandsItsFileToTheRunningInstance) {
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("house.qzm"), "BM");
    qvtest::writeText(dir.file("room.HSD"), "BM");
    const QString folder = QString::fromStdString(dir.path());
    const QString house = QFileInfo(folder + QStringLiteral("/house.qzm")).absoluteFilePath();
    const QString room = QFileInfo(folder + QStringLiteral("/room.HSD")).absoluteFilePath();
    struct Case {
        QStringList arguments;
        QString received;
    };
    const Case cases[] = {
        {{QStringLiteral("house.qzm")}, house}, // relative to the second start's folder
        {{house}, house},
        {{QStringLiteral("/v"), room}, room},
        {{room, QStringLiteral("/w")}, room},
        {{QStringLiteral("missing.qzm")}, QString()},
        {{}, QString()},
    };
    HandOverServer server;
    ASSERT_TRUE(server.listen(socket_));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess* second = start(c.arguments, folder);
        ASSERT_TRUE(waitUntil([&] { return server.hasRequests(); }, 15000));
        EXPECT_EQ(server.takeRequests(), QStringList({c.received}));
        ASSERT_TRUE(waitUntil([&] { return second->state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }
}

// Without a running instance a start runs as the first: it answers later starts itself. Its
// first start also brings the user's copy of the installation stamp in line.
TEST_F(HandOver, StartWithoutAListenerRunsAsTheFirstInstance) {
    setMachineRoot(regSection(currentEdition(), "HKEY_LOCAL_MACHINE", "VersionInfo") +
                   "\"InstallDate\"=\"2024/05/10\"\n\"InstallTime\"=\"10:00:00\"\n");
    Qvi_RegSetProductCode(currentEdition().productCode);
    writeUserString("Directories", "InstallDir", QStringLiteral("/home/user/old"));
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("house.QZM"), "BM");
    QProcess* first = start({QString::fromStdString(dir.file("house.QZM"))});
    ASSERT_TRUE(answersAsFirstInstance(first));
    EXPECT_FALSE(userKeyExists("Directories"));
    EXPECT_EQ(readString(1, "VersionInfo", "InstallDate"), QStringLiteral("2024/05/10"));
    EXPECT_EQ(readString(1, "VersionInfo", "InstallTime"), QStringLiteral("10:00:00"));
}

TEST_F(HandOver, StartOverAStaleSocketRunsAsTheFirstInstance) {
    makeStaleSocket(socket_);
    QProcess* first = start({});
    ASSERT_TRUE(answersAsFirstInstance(first));
}

// A modeller that has hung keeps its socket but answers nothing: the next start waits a short
// time, then runs as the first instance instead of ending silently.
TEST_F(HandOver, StartThatGetsNoAnswerRunsAsTheFirstInstance) {
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(socket_));
    hung.setMaxPendingConnections(1);
    QProcess* first = start({});
    ASSERT_TRUE(answersAsFirstInstance(first));
}

// The first instance and a real second start of the same build, end to end.
TEST_F(HandOver, TwoStartsOfTheProgramMeet) {
    QProcess* first = start({});
    ASSERT_TRUE(answersAsFirstInstance(first));
    qvtest::TempDir dir;
    qvtest::writeText(dir.file("house.qzm"), "BM");
    QProcess* second = start({QString::fromStdString(dir.file("house.qzm"))});
    ASSERT_TRUE(waitUntil([&] { return second->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}
