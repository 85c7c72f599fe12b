// Shared pieces of the modeller's tests: the application object, the registry roots of the
// test process, a message box recorder and waiting with the event loop running.
#pragma once

#include "common/edition.h"
#include "common/mainstate.h"
#include "common/messagebox.h"
#include "common/runrecords.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include "modalguard.h"
#include "qvtest.h"
#include "vendra.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace modellertest {

// ---- No test waits on a box nobody answers -------------------------------------------------

// The answer of closing a box of that style without a button, as the real box gives it.
inline int32_t closingAnswer(int32_t style) {
    switch (style & 0xF) {
    case QV_MB_OKCANCEL:
    case QV_MB_YESNOCANCEL:
    case QV_MB_RETRYCANCEL:
        return QV_IDCANCEL;
    case QV_MB_YESNO:
        return QV_IDNO;
    default:
        return QV_IDOK;
    }
}

// The message box of every test that has not said it expects one: a box it did not ask for
// fails it at once with the box's title and text. Tests that expect boxes put a BoxRecorder or a
// hook of their own in place; tests of the real box on the screen, RealMessageBoxes.
inline int32_t unexpectedBox(const QString& text, const QString& title, int32_t style) {
    ADD_FAILURE() << "a message box the test did not expect: \"" << title.toStdString()
                  << "\": " << text.toStdString();
    return closingAnswer(style);
}

inline void guardMessageBoxes() {
    setMessageBoxHook(&unexpectedBox);
}

// The run records in the test process's data folder that no live run holds: a run ended
// without its shut-down, which the next window's start would take over and offer to recover.
inline QStringList abandonedRunRecords() {
    QStringList found;
    const QDir data(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
    for (const QString& product : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir runs(data.filePath(product) + QStringLiteral("/runs"));
        for (const QString& name : runs.entryList({QStringLiteral("*.run")}, QDir::Files)) {
            const QByteArray path = QFile::encodeName(runs.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            // A lock of this process's own record is held on another open file: refused too.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                found << runs.filePath(name);
            ::close(fd);
        }
    }
    return found;
}

// Every test starts with the guarded boxes, and one that leaves a run record that no run holds
// fails, the record removed, so that the tests after it start as if from a normal end, however
// the machine's timing went.
class TestStateGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { guardMessageBoxes(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        guardMessageBoxes();
        // A quit asked of the application outside its exec (a test's stray timer) makes every
        // later nested loop return at once: every modal dialog and wait of the tests after it
        // would fail for no fault of theirs.
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != 0)
            ADD_FAILURE() << "the test left the application asked to quit: the event loops of "
                             "the tests after it return at once";
        for (const QString& record : abandonedRunRecords()) {
            ADD_FAILURE() << "the test left the run record " << record.toStdString()
                          << " that no run holds";
            QFile::remove(record);
        }
    }
};

// One QApplication for the test process (offscreen, as the test main selects).
// A window that starts without a file shows the start panel, or with a start switch the scene
// browser. While this is true (tests not about them) both are answered with Cancel as soon as
// they show, as a user would dismiss them; tests of those dialogs turn it off.
inline bool StartDialogsAnswered = true;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "modeller_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    static QTimer* startPanel = [] {
        auto* timer = new QTimer(application);
        QObject::connect(timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (StartDialogsAnswered && modal && modal->isVisible() &&
                (modal->objectName() == QStringLiteral("Wiz_OpenForm") ||
                 modal->objectName() == QStringLiteral("FileSelectForm")))
                modal->close();
        });
        timer->start(20);
        qvtest::guardModals();
        guardMessageBoxes();
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestStateGuard);
        return timer;
    }();
    (void)startPanel;
    return *application;
}

// Runs the event loop until the condition holds or the time is up; the condition's last answer.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Looks for the modal dialog of type Form every 10 ms, up to `tries` more times, and runs act on
// it. Each look schedules the next with its own copy: nothing refers back to itself.
template <class Form> void pollForModal(std::function<void(Form*)> act, int tries) {
    if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
        act(form);
        return;
    }
    if (tries > 0)
        QTimer::singleShot(10, [act, tries] { pollForModal<Form>(act, tries - 1); });
}

// Runs act on the modal dialog of type Form as soon as it is shown (from inside the exec that
// shows it); gives up after about five seconds.
template <class Form> void whenModal(std::function<void(Form*)> act) {
    QTimer::singleShot(0, [act] { pollForModal<Form>(act, 500); });
}

inline std::string userRootFile() {
    return qvtest::registryDir() + "/user.reg";
}
inline std::string machineRootFile() {
    return qvtest::registryDir() + "/machine.reg";
}

// The machine root of the staged tree (it names the program folder of both editions) with the
// given .reg sections behind it.
inline void setMachineRoot(const std::string& extraSections) {
    const std::string staged = qvtest::readText(qvtest::stageDir() + "/etc/vendra/machine.reg");
    // The staged root names the program folders; the wizards it registers and its version would
    // decide what the tests' own sections are meant to decide, so they are left out.
    std::string kept;
    bool keep = true;
    std::size_t at = 0;
    while (at < staged.size()) {
        std::size_t end = staged.find('\n', at);
        end = end == std::string::npos ? staged.size() : end + 1;
        const std::string line = staged.substr(at, end - at);
        if (!line.empty() && line[0] == '[')
            keep = line.find("\\WIZARD") == std::string::npos &&
                   line.find("\\VersionInfo") == std::string::npos;
        if (keep)
            kept += line;
        at = end;
    }
    qvtest::writeText(machineRootFile(),
                      (kept.empty() ? std::string("REGEDIT4\n") : kept) + "\n" + extraSections);
}

// The registry and start state of a program started afresh, as the window tests begin: no user
// root, the staged machine root alone (without its wizards and version), the product settings
// read again, no start switch or file, mode 0.
inline void startAfresh() {
    std::remove(userRootFile().c_str());
    setMachineRoot("");
    productSettings() = QvRegistClass();
    productSettings().setProductCode(currentEdition().productCode);
    Qvi_RegSetDefaultRoot(1);
    StartSwitch.clear();
    StartFilePath.clear();
    InteractionMode = UiMode::Viewing;
}

// A part under the root, named and offered in the layer list, holding a new empty model.
inline int32_t listedPart(const QString& name, int32_t& model) {
    const int32_t part = Qvi_CreateChildParts(0);
    EngineString partName(name);
    Qvi_SetPartsName(part, partName.ref());
    Qvi_SetPartsLayerDispSW(part, 1);
    model = Qvi_CreateModel();
    Qvi_AddModel(part, model);
    return part;
}

// The product key of an edition in the .reg text form, with a key name behind it.
inline std::string regSection(const Edition& edition, const char* root, const char* key) {
    const std::string product =
        edition.productCode == 7115 ? "Ostrada\\Marlowen PRO" : "Pellinor\\Tolvane PRO";
    return std::string("[") + root + "\\SoftWare\\" + product + "\\" + key + "]\n";
}

// Reads or writes values of the current product's keys through the engine, on the given root.
inline QString readString(int32_t root, const char* key, const char* name,
                          bool* present = nullptr) {
    Qvi_RegSetDefaultRoot(root);
    EngineString keyName{std::string_view(key)};
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    EngineString value;
    const bool found = handle != 0 && Qvi_RegCheckValue(handle, valueName.ref()) == 0 &&
                       Qvi_RegGetValueString(handle, valueName.ref(), value.ref()) == 0;
    if (handle != 0)
        Qvi_RegCloseKey(handle);
    Qvi_RegSetDefaultRoot(1);
    if (present)
        *present = found;
    return value.text();
}

inline bool readLong(int32_t root, const char* key, const char* name, int32_t* value) {
    Qvi_RegSetDefaultRoot(root);
    EngineString keyName{std::string_view(key)};
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    const bool found = handle != 0 && Qvi_RegGetValueLong(handle, valueName.ref(), value) == 0;
    if (handle != 0)
        Qvi_RegCloseKey(handle);
    Qvi_RegSetDefaultRoot(1);
    return found;
}

inline void writeUserLong(const char* key, const char* name, int32_t value) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view(key)};
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(handle, valueName.ref(), value);
    Qvi_RegCloseKey(handle);
}

inline void writeUserString(const char* key, const char* name, const QString& text) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view(key)};
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(handle, valueName.ref(), value.ref());
    Qvi_RegCloseKey(handle);
}

// Writes a value under a key (a path below the product key) of the user root.
inline void writeUserLong(const QString& key, const char* name, int32_t value) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName(key);
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(handle, valueName.ref(), value);
    Qvi_RegCloseKey(handle);
}

inline void writeUserText(const QString& key, const char* name, const QString& text) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName(key);
    const int32_t handle = Qvi_RegOpenKey(keyName.ref());
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(handle, valueName.ref(), value.ref());
    Qvi_RegCloseKey(handle);
}

inline bool userKeyExists(const char* key) {
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view(key)};
    return Qvi_RegCheckKey(keyName.ref()) == 0;
}

struct Box {
    QString text;
    QString title;
    int32_t style;
};

// Stands in for the message boxes while it lives, keeps every box and gives the scripted
// answers in turn (then QV_IDOK).
class BoxRecorder {
public:
    explicit BoxRecorder(std::vector<int32_t> answers = {}) : answers_(std::move(answers)) {
        setMessageBoxHook([this](const QString& text, const QString& title, int32_t style) {
            boxes.push_back({text, title, style});
            if (next_ < answers_.size())
                return answers_[next_++];
            return int32_t(QV_IDOK);
        });
    }
    ~BoxRecorder() { guardMessageBoxes(); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<Box> boxes;

private:
    std::vector<int32_t> answers_;
    std::size_t next_ = 0;
};

// The real message boxes on the screen while it lives, for tests that answer them as a user
// does (a box left open still fails the test once its grace is over).
class RealMessageBoxes {
public:
    RealMessageBoxes() { setMessageBoxHook({}); }
    ~RealMessageBoxes() { guardMessageBoxes(); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;
};

// Answers the next modal dialog with the given steps once it shows; false when none showed.
// With a name, only a dialog of that object name is answered, so that several can wait for the
// dialogs one command opens in turn.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(QWidget*)> answer, QString name = {})
        : answer_(std::move(answer)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, name] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<QDialog*>(modal) == nullptr || !modal->isVisible())
                return;
            if (!name.isEmpty() && modal->objectName() != name)
                return;
            timer_.stop();
            seen = modal->objectName();
            answer_(modal);
        });
        timer_.start();
    }
    QString seen;

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

// Pixels of two pictures whose channels differ by more than the tolerance (every pixel and one
// more when the sizes differ).
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 2) {
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

// The staged program of this build's edition.
inline QString programPath() {
    return QString::fromStdString(qvtest::stageDir()) + QStringLiteral("/bin/") +
           QString::fromLatin1(currentEdition().programName);
}

// The id of a process that has ended (a killed program's, for the temporaries it left).
inline pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file as a save killed midway leaves it, last written at `when`.
inline void leaveFile(const QString& path, const QDateTime& when) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("half a scene");
    file.flush(); // before the time: a later flush would write it anew
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

// A run of the modeller that ended without its shut-down, as its record stays in the user's data
// folder, with its autosaves (newest first). This process's run ends before and after, so that
// the next window's start takes the record over and no later test finds it.
class EndedRun {
public:
    explicit EndedRun(const QList<AutoSaveGeneration>& generations,
                      const QString& tag = QStringLiteral("Ended1")) {
        modellerRun().end();
        const QString folder = productSettings().userDataDir() + QStringLiteral("runs/");
        QDir().mkpath(folder);
        path_ = folder + tag + QStringLiteral(".run");
        QByteArray text;
        for (const AutoSaveGeneration& g : generations)
            text += g.date.toUtf8() + '\t' + g.time.toUtf8() + '\t' + g.file.toUtf8() + '\n';
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    ~EndedRun() {
        modellerRun().end();
        QFile::remove(path_);
    }
    EndedRun(const EndedRun&) = delete;
    EndedRun& operator=(const EndedRun&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Makes a scene file one of a later format (11); false when it could not be changed. The format
// word follows the thumbnail, the 64-byte header and the comment's length and text.
inline bool markLaterFormat(const QString& path, int32_t thumbnailSize) {
    QFile file(path);
    int32_t length = 0;
    const int32_t format = 11;
    return file.open(QIODevice::ReadWrite) && file.seek(thumbnailSize + 64) &&
           file.read(reinterpret_cast<char*>(&length), 4) == 4 &&
           file.seek(thumbnailSize + 64 + 4 + length) &&
           file.write(reinterpret_cast<const char*>(&format), 4) == 4;
}

} // namespace modellertest
