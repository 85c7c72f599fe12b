// The furnished room of the ray tracer's benchmark at 1024 x 768, rendered by the real front-end
// (its worker and tracing pool, the picture and the panes updating on the frame's timer) in both
// orders, and by lustrel-render with as many threads, in interleaved runs; prints the medians
// side by side and the front-end's share over lustrel-render.
//   frontend_bench [runs [threads ...]]   (default 6 runs, best a multiple of 3; 1 thread and
//                                          one per core;
//                                          QT_QPA_PLATFORM defaults to offscreen)
#include "mainframe.h"
#include "renderconddlg.h"
#include "renderview.h"
#include "renderworker.h"
#include "roomscene.h"
#include "ui.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string toolPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, size_t(n)) : std::string();
    // build/bench/frontend_bench -> build/stage/bin/lustrel-render
    return exe.substr(0, exe.rfind("/bench/")) + "/stage/bin/lustrel-render";
}

// Seconds from the Open command to the end of the worker's run (the completion message follows
// on the frame's next 100 ms tick), for order entry 0 (sequential) or 1 (progressive) of the
// conditions dialog.
double frontEndRun(const std::string& path, int orderEntry) {
    bool complete = false;
    glimmoth::uiHooks().message = [&](QWidget*, const QString& text, const QString&,
                                      QMessageBox::Icon, QMessageBox::StandardButtons) {
        complete = complete || text == QStringLiteral("レンダリングが完了しました。");
        return int(QMessageBox::No);
    };
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<glimmoth::CRenderCondDlg*>(QApplication::activeModalWidget());
        if (!d)
            return;
        answer.stop();
        auto* order = d->findChild<QComboBox*>(QStringLiteral("1015"));
        order->setCurrentIndex(orderEntry);
        emit order->activated(orderEntry);
        d->findChild<QPushButton*>(QStringLiteral("1025"))->click();
    });
    answer.start();
    glimmoth::CMainFrame frame;
    frame.show();
    QElapsedTimer clock;
    clock.start();
    frame.AcceptPath(QString::fromStdString(path));
    double seconds = 0;
    while (!complete) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (seconds == 0 && frame.view()->worker.running() && frame.view()->worker.finished())
            seconds = clock.nsecsElapsed() * 1e-9;
        else
            ::usleep(200);
    }
    // A worker joined by the completion before the loop saw it finish: up to the message.
    if (seconds == 0)
        seconds = clock.nsecsElapsed() * 1e-9;
    glimmoth::uiHooks() = {};
    return seconds;
}

double toolRun(const std::string& tool, const std::string& path, int threads) {
    QStringList args{QStringLiteral("--quiet")};
    args << QStringLiteral("--threads") << QString::number(threads);
    args << QString::fromStdString(path) << QString::fromStdString(path + ".bmp");
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QString::fromStdString(tool), args);
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? clock.nsecsElapsed() * 1e-9 : -1;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    QApplication app(argc, argv);
    roomscene::Room room;
    const std::string tool = toolPath();
    std::vector<int> threadCounts;
    for (int i = 2; i < argc; ++i)
        threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    if (threadCounts.empty())
        threadCounts = {1, int(std::max(1u, std::thread::hardware_concurrency()))};

    for (const int threads : threadCounts) {
        glimmoth::RenderWorker::threads = threads;
        // The process's first run pays for what Qt and the libraries set up once; and whatever
        // runs right after lustrel-render starts on caches the other process filled, so each
        // round begins with the next of the three in turn.
        frontEndRun(room.path, 0);
        std::vector<double> progressive, sequential, driver;
        for (int i = 0; i < runs; ++i) {
            for (int k = 0; k < 3; ++k) {
                switch ((i + k) % 3) {
                case 0:
                    progressive.push_back(frontEndRun(room.path, 1));
                    break;
                case 1:
                    sequential.push_back(frontEndRun(room.path, 0));
                    break;
                default:
                    driver.push_back(toolRun(tool, room.path, threads));
                }
            }
            std::printf("%d threads, run %d: front-end progressive %.3f s, sequential %.3f s, "
                        "lustrel-render %.3f s\n",
                        threads, i + 1, progressive.back(), sequential.back(), driver.back());
        }
        const double p = median(progressive), s = median(sequential), d = median(driver);
        std::printf("medians of %d runs (1024 x 768, %d tracing threads):\n", runs, threads);
        std::printf("  front-end progressive  %.3f s  %+.1f %%\n", p, (p / d - 1) * 100);
        std::printf("  front-end sequential   %.3f s  %+.1f %%\n", s, (s / d - 1) * 100);
        std::printf("  lustrel-render --threads %d  %.3f s\n", threads, d);
    }
    return 0;
}
