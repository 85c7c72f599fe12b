// Shared pieces of the front-end's tests: the application, answers to the message boxes and
// file dialogs, the render-file fixtures with a texture and a background picture, and waiting
// with the event loop running.
#pragma once

#include "mainframe.h"
#include "modalguard.h"
#include "qvtest.h"
#include "renderconddlg.h"
#include "scenewriter.h"
#include "ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace frontendtest {

using namespace lustrelscene;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "frontend_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* made = new QApplication(argc, argv);
        // A modal window nobody answers fails its test at once.
        qvtest::guardModals();
        return made;
    }();
    return *application;
}

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What the user saw and answers: message boxes are recorded, questions get `answer`, file
// dialogs take the next queued name.
struct Answers {
    struct Message {
        QString text, title;
    };
    std::vector<Message> messages;
    int answer = QMessageBox::No;
    std::deque<QString> fileNames;
    std::deque<QString> folders;
    QString pdf;     // printing goes to this PDF file
    QString printer; // or, without one, to this printer
    int beeps = 0;

    Answers() {
        app();
        glimmoth::uiHooks().message = [this](QWidget*, const QString& text, const QString& title,
                                             QMessageBox::Icon, QMessageBox::StandardButtons b) {
            messages.push_back({text, title});
            return b.testFlag(QMessageBox::Yes) ? answer : int(QMessageBox::Ok);
        };
        glimmoth::uiHooks().fileName = [this](QWidget*, glimmoth::FileDialog, const QString&,
                                              const QString&, const QString&) {
            if (fileNames.empty())
                return QString();
            const QString f = fileNames.front();
            fileNames.pop_front();
            return f;
        };
        glimmoth::uiHooks().folder = [this](QWidget*, const QString&) {
            if (folders.empty())
                return QString();
            const QString f = folders.front();
            folders.pop_front();
            return f;
        };
        glimmoth::uiHooks().printDialog = [this](QWidget*, QPrinter& chosen) {
            if (!pdf.isEmpty()) {
                chosen.setOutputFormat(QPrinter::PdfFormat);
                chosen.setOutputFileName(pdf);
                return true;
            }
            if (printer.isEmpty())
                return false;
            chosen.setOutputFormat(QPrinter::NativeFormat);
            chosen.setPrinterName(printer);
            return chosen.isValid();
        };
        glimmoth::uiHooks().beep = [this] { ++beeps; };
    }
    ~Answers() { glimmoth::uiHooks() = {}; }
    bool saw(const QString& text) const {
        for (const Message& m : messages)
            if (m.text == text)
                return true;
        return false;
    }
    QString all() const {
        QStringList list;
        for (const Message& m : messages)
            list << m.text;
        return list.join(QStringLiteral(" | "));
    }
};

// Answers the next rendering conditions dialog: the change, then the button (1025 start or 2).
// A new answer replaces one that no dialog took.
inline void answerConditions(std::function<void(glimmoth::CRenderCondDlg*)> change = {},
                             const char* button = "1025") {
    static QPointer<QTimer> pending;
    delete pending.data();
    auto* timer = new QTimer;
    pending = timer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, change, button] {
        auto* dialog = qobject_cast<glimmoth::CRenderCondDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (change)
            change(dialog);
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
    timer->start();
}

// Picks an entry of one of the dialog's lists as the user does.
inline void choose(glimmoth::CRenderCondDlg* d, const char* id, int entry) {
    auto* combo = d->findChild<QComboBox*>(QString::fromLatin1(id));
    combo->setCurrentIndex(entry);
    emit combo->activated(entry);
}

inline std::vector<uint8_t> checkerBmp(int cells, int cell) {
    const int size = cells * cell;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool dark = (x / cell + y / cell) % 2;
            uint8_t* p = &rgb[(size_t(y) * size + x) * 3];
            p[0] = dark ? 40 : 250;
            p[1] = dark ? 60 : 240;
            p[2] = dark ? 160 : 200;
        }
    return bmp24(size, size, rgb);
}

inline std::vector<uint8_t> skyBmp() {
    std::vector<uint8_t> rgb(32 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = uint8_t(i % 200);
        rgb[i + 1] = 120;
        rgb[i + 2] = 220;
    }
    return bmp24(32, 16, rgb);
}

// A textured floor, a box and a sphere over a background picture; `texture` and `backImage`
// are paths (text form) or base names (binary form).
inline Scene fixtureScene(const std::string& texture, const std::string& backImage, int w = 48,
                          int h = 32) {
    Scene s;
    View v;
    v.name = "front";
    v.eye = {0, -9, 3};
    v.dir = unit(F3{0, 9, -2.2f});
    const F3 right = unit(cross3(v.dir, F3{0, 0, 1}));
    v.up = unit(cross3(right, v.dir));
    v.near = 1;
    v.far = 60;
    v.fovy = 55;
    v.width = w;
    v.height = h;
    View side = v;
    side.name = "side";
    side.eye = {9, -2, 3};
    side.dir = unit(F3{-9, 2, -2.2f});
    s.views = {v, side};
    s.background = {0.2f, 0.3f, 0.5f};
    s.backImage = backImage;
    Material floor, red;
    floor.ambient = {0.3f, 0.3f, 0.3f};
    red.diffuse = {0.85f, 0.2f, 0.15f};
    red.specular = {0.7f, 0.7f, 0.7f};
    red.highlight = 30;
    s.materials = {floor, red};
    s.textures = {Texture{texture, 'M', 'D'}};
    Light L;
    L.kind = "LOCAL";
    L.colour = {1, 1, 1};
    L.ambient = {0.3f, 0.3f, 0.3f};
    L.a = {3, -4, 7};
    s.lights = {L};
    s.quad({-4, -3, 0}, {4, -3, 0}, {4, 3, 0}, {-4, 3, 0}, 1, 1, 3, 3);
    s.box({-2, -0.5f, 0}, {-0.5f, 1, 1.5f}, 2);
    s.sphere({1.5f, 0, 1}, 1, 2, 24, 12);
    return s;
}

// A render file of the fixture in a folder: "scene.qza" (pictures beside it) or "scene.qzb";
// `change` alters the scene before it is written.
inline std::string writeFixture(const std::string& folder, bool binary, int w = 48, int h = 32,
                                const std::string& extra = {},
                                const std::function<void(Scene&)>& change = {}) {
    const std::vector<uint8_t> tex = checkerBmp(8, 4), sky = skyBmp();
    if (binary) {
        Scene s = fixtureScene("checker.bmp", "sky.bmp", w, h);
        s.extraSections = extra;
        if (change)
            change(s);
        const std::string path = folder + "/scene.qzb";
        qvtest::writeFile(path, s.binary({{"checker.bmp", storedLzh("checker.bmp", tex)},
                                          {"sky.bmp", storedLzh("sky.bmp", sky)}}));
        return path;
    }
    qvtest::writeFile(folder + "/checker.bmp", tex);
    qvtest::writeFile(folder + "/sky.bmp", sky);
    Scene s = fixtureScene(folder + "/checker.bmp", folder + "/sky.bmp", w, h);
    s.extraSections = extra;
    if (change)
        change(s);
    const std::string path = folder + "/scene.qza";
    qvtest::writeText(path, s.text());
    return path;
}

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// lustrel-render's picture of a render file (its BMP's pixel rows), run as a process.
inline std::vector<uint8_t> lustrelRenderRows(const std::string& scene, const std::string& out,
                                              const QStringList& extra = {}) {
    QProcess p;
    p.start(q(qvtest::stageDir() + "/bin/lustrel-render"),
            QStringList{QStringLiteral("--quiet")} + extra + QStringList{q(scene), q(out)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const std::vector<uint8_t> bmp = qvtest::readFile(out);
    return bmp.size() > 54 ? std::vector<uint8_t>(bmp.begin() + 54, bmp.end())
                           : std::vector<uint8_t>{};
}

// Opens a file through the frame's Open command as a drop or the command line hands it over.
inline void openThrough(glimmoth::CMainFrame& frame, const std::string& path) {
    frame.AcceptPath(q(path));
    QApplication::processEvents();
}

} // namespace frontendtest
