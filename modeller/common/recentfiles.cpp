#include "common/recentfiles.h"

#include "common/enginetext.h"
#include "common/regsettings.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QStringList>

namespace {

constexpr int kRecentFiles = 8;
constexpr int kAutoSaveFiles = 3;

QString valueName(const char* name, int index) {
    return QString::fromLatin1(name) + QString::number(index);
}

} // namespace

QString recentFilePath(const char* name, int index) {
    RegKeyHandle files("Files");
    const QString value = valueName(name, index);
    const std::string key = value.toStdString();
    if (files.handle() == 0 || !hasRegValue(files.handle(), key.c_str()))
        return {};
    QString text;
    getRegText(files.handle(), key.c_str(), text, QString(), true);
    return text;
}

void Qvb_AddRecentFile(int16_t, const QString& path) {
    QStringList paths{path};
    for (int i = 0; i < kRecentFiles; ++i) {
        const QString stored = recentFilePath("OpenFile", i);
        if (!stored.isEmpty() && stored != path)
            paths.append(stored);
    }
    RegKeyHandle files("Files");
    for (int i = 0; i < kRecentFiles && i < paths.size(); ++i) {
        EngineString name(valueName("OpenFile", i));
        EngineString text(paths[i]);
        Qvi_RegSetValueString(files.handle(), name.ref(), text.ref());
    }
    Qvb_FillRecentFiles();
}

void Qvb_FillRecentFiles() {
    MainWindow* window = MainWindow::current();
    if (!window)
        return;
    auto fill = [&](const char* item, const char* value, int count) {
        for (int i = 0; i < count; ++i) {
            QAction* action = window->item(QString::fromLatin1(item), i);
            if (!action)
                continue;
            const QString path = recentFilePath(value, i);
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
            action->setVisible(!path.isEmpty());
        }
    };
    fill("OpenFileName", "OpenFile", kRecentFiles);
    fill("AutoSaveFile", "AutoSaveFile", kAutoSaveFiles);
}
