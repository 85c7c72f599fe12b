#include "mainfrm.h"

#include "common/notice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}
} // namespace

TForm1::TForm1(const QString& messageFile, QWidget* parent)
    : QDialog(parent), messageFile_(messageFile) {
    setFixedSize(381, 391);
    QFont font(tr8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowTitle(tr8("MarlowenPRO アップデート"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(tr8("カレントフォルダにメッセージファイル \"update.txt\"が見つかり\nません。"));
    Button1 = new QPushButton(tr8("アップデート実行"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(tr8("アップデート中止"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    FormCreate();
}

void TForm1::FormCreate() {
    const QString name = messageFile_.isEmpty() ? QStringLiteral("update.txt") : messageFile_;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        wizardui::showNotice(this, windowTitle(),
                             tr8("ファイル %1 を開けません。").arg(QDir::toNativeSeparators(name)),
                             QMessageBox::Critical);
        return;
    }
    // The message is CP932 text; its line ends may be CR LF or LF.
    const QByteArray bytes = file.readAll();
    QStringList lines = wizardui::fromCp932(bytes.toStdString()).split('\n');
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        setWindowTitle(lines.takeFirst());
    Memo1->setPlainText(lines.join('\n'));
}

QString TForm1::extractorPath() {
    return QDir::current().absoluteFilePath(QStringLiteral("decomp"));
}

void TForm1::Button1Click() {
    close();
    // The extractor of this folder, by its absolute path: no shell, no search along PATH.
    const QString program = extractorPath();
    if (!QFileInfo(program).isFile()) {
        wizardui::showNotice(this, windowTitle(),
                             tr8("%1 が見つかりません。").arg(program), QMessageBox::Critical);
        return;
    }
    QProcess extractor;
    extractor.setProcessChannelMode(QProcess::ForwardedChannels);
    extractor.start(program, {});
    if (!extractor.waitForStarted(-1)) {
        wizardui::showNotice(this, windowTitle(),
                             tr8("%1 を実行できません。").arg(program), QMessageBox::Critical);
        return;
    }
    extractor.waitForFinished(-1);
    extractorResult_ = extractor.exitStatus() == QProcess::NormalExit ? extractor.exitCode() : -1;
}

void TForm1::Button2Click() {
    close();
}
