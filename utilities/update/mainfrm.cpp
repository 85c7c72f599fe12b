#include "mainfrm.h"

#include "dialogs/cp932text.h"
#include "dialogs/notice.h"
#include "dialogs/windowsize.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}
} // namespace

TForm1::TForm1(const QString& messageFile, QWidget* parent)
    : QDialog(parent), messageFile_(messageFile) {
    QFont font(tr8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setWindowTitle(tr8("MarlowenPRO アップデート"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QString builtIn =
        tr8("カレントフォルダにメッセージファイル \"update.txt\"が見つかり\nません。");
    Memo1->setPlainText(builtIn);
    // Wide enough for each line of the built-in text at the window's font, with the frame, the
    // document's margins and the scroll bar beside it.
    int widest = 0;
    for (const QString& line : builtIn.split('\n'))
        widest = std::max(widest, Memo1->fontMetrics().horizontalAdvance(line));
    Memo1->setMinimumWidth(widest + 2 * Memo1->frameWidth() +
                           2 * int(Memo1->document()->documentMargin()) +
                           Memo1->verticalScrollBar()->sizeHint().width() + 4);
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
    qvdialog::fitToTexts(this, QSize(381, 391));
    // The updater has no place of its own: it opens centred on the screen, and so does a box
    // it shows before its window, which centres on the window.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormCreate();
}

void TForm1::FormCreate() {
    const QString name = messageFile_.isEmpty() ? QStringLiteral("update.txt") : messageFile_;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        qvdialog::showNotice(this, windowTitle(),
                             tr8("ファイル %1 を開けません。").arg(QDir::toNativeSeparators(name)),
                             QMessageBox::Critical);
        return;
    }
    // The message is CP932 text; its line ends may be CR LF or LF.
    const QByteArray bytes = file.readAll();
    QStringList lines = qvdialog::fromCp932(bytes.toStdString()).split('\n');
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
    running_ = true;
    close();
    const int code = runExtractor();
    running_ = false;
    end(code);
}

// The extractor of this folder, by its absolute path: no shell, no search along PATH. Its exit
// code; 1 (after a message) when it is missing, cannot be started or does not end by itself.
int TForm1::runExtractor() {
    const QString program = extractorPath();
    if (!QFileInfo(program).isFile()) {
        qvdialog::showNotice(this, windowTitle(), tr8("%1 が見つかりません。").arg(program),
                             QMessageBox::Critical);
        return 1;
    }
    QProcess extractor;
    extractor.setProcessChannelMode(QProcess::ForwardedChannels);
    extractor.start(program, {});
    if (!extractor.waitForStarted(-1)) {
        qvdialog::showNotice(this, windowTitle(), tr8("%1 を実行できません。").arg(program),
                             QMessageBox::Critical);
        return 1;
    }
    extractor.waitForFinished(-1);
    extractorResult_ = extractor.exitStatus() == QProcess::NormalExit ? extractor.exitCode() : -1;
    return extractorResult_ >= 0 ? extractorResult_ : 1;
}

void TForm1::Button2Click() {
    close();
    end(0);
}

void TForm1::reject() {
    QDialog::reject();
    if (!running_)
        end(0);
}

void TForm1::end(int code) {
    if (exitCode_ >= 0)
        return;
    exitCode_ = code;
    if (endHandler_)
        endHandler_(code);
}
