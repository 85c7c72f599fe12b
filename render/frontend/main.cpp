// glimmoth: the render front-end. One copy runs at a time: the mark "TolvaneRender" is taken
// before anything else, and a second copy ends at once without a window.
#include "mainframe.h"
#include "renderworker.h"

#include "programicon.h"
#include "qtlanguage.h"
#include "runtime/runtime.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>

int main(int argc, char** argv) {
    qvruntime::NamedMark mark("TolvaneRender");
    if (!mark.held())
        return 0;
    QApplication app(argc, argv);
    qvInstallQtTranslation(app);
    qvInstallProgramIcon(QPixmap(QStringLiteral(":/pictures/glimmoth.png")));
    QApplication::setApplicationName(QStringLiteral("Render"));
    QString path;
    const QStringList args = QApplication::arguments();
    // "--threads N" sets the tracing threads (every core without it), as for lustrel-render.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--threads") && i + 1 < args.size()) {
            glimmoth::RenderWorker::threads = args[++i].toInt();
            continue;
        }
        if (!args[i].startsWith(QLatin1Char('-')) && path.isEmpty())
            path = args[i];
    }
    glimmoth::CMainFrame frame(path);
    frame.show();
    return app.exec();
}
