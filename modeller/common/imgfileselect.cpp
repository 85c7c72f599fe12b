#include "imgfileselect.h"

#include "enginetext.h"

#include "vendra.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

int16_t ImgFileSelect(ImgFileChoice& choice, int16_t, int16_t, int) {
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("画像ファイルの選択"));
    dialog.setObjectName(QStringLiteral("FileSelectForm"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("画像ファイル (*.bmp *.jpg *.jpeg *.png *.gif)"),
                           QStringLiteral("すべてのファイル (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return 0;
    choice = {};
    choice.path = dialog.selectedFiles().first();
    // Only a file that reads as a bitmap counts as kind 2; other pictures are kind 1. The
    // engine measures only files that start as bitmaps, so that others raise no message.
    choice.kind = 1;
    QFile head(choice.path);
    if (!head.open(QIODevice::ReadOnly) || head.read(2) != QByteArrayLiteral("BM"))
        return 1;
    EngineString file(choice.path);
    int32_t bits = 0;
    if (Qvi_GetBmpSize(file.ref(), &choice.width, &choice.height, &bits, &choice.length) == 0)
        choice.kind = 2;
    return 1;
}
