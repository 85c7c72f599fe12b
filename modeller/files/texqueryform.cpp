/*
 * Puts one question to the user for each picture the engine could not load.
 * Qvb_QueryUnloadedTextures collects the engine's list and opens a new modal form per entry. The
 * answer goes to the engine by texture index: reference() gives the texture another bitmap,
 * reject() deletes it. ShowTexQueryForm sets the index before exec, since both answers depend on
 * it.
 */
#include "texqueryform.h"
#include "filedialogs.h"

#include "settings/enginetext.h"

#include "common/mainstate.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

Tex_QueryForm::Tex_QueryForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tex_QueryForm"));
    setWindowTitle(QStringLiteral("テクスチャ"));
    setModal(true);
    auto* text = new QLabel(QStringLiteral("ビットマップファイルが見つかりません。"), this);
    text->setObjectName(QStringLiteral("FileLabel"));
    filenameText_ = new QLineEdit(this);
    filenameText_->setObjectName(QStringLiteral("FilenameText"));
    filenameText_->setReadOnly(true);
    auto* reference = new QPushButton(QStringLiteral("参照..."), this);
    reference->setObjectName(QStringLiteral("ReferenceCmd"));
    reference->setDefault(true);
    auto* discard = new QPushButton(QStringLiteral("破棄"), this);
    discard->setObjectName(QStringLiteral("DiscardCmd"));
    discard->setAutoDefault(false);
    auto* layout = new QGridLayout(this);
    layout->addWidget(text, 0, 0, 1, 2);
    layout->addWidget(filenameText_, 1, 0, 1, 2);
    layout->addWidget(reference, 2, 0);
    layout->addWidget(discard, 2, 1);
    connect(reference, &QPushButton::clicked, this, &Tex_QueryForm::reference);
    connect(discard, &QPushButton::clicked, this, &Tex_QueryForm::reject);
}

void Tex_QueryForm::ShowTexQueryForm(int32_t index, const QString& fileName) {
    index_ = index;
    fileName_ = fileName;
    filenameText_->setText(fileName);
    exec();
    SceneModified = 1;
}

void Tex_QueryForm::reference() {
    QString path;
    int32_t width = 0, height = 0;
    // Anything but a confirmed bitmap leaves the question open for another try.
    if (!FileSelectForm::chooseBitmap(this, path, width, height))
        return;
    EngineString file(path);
    // A negative result from the engine keeps the form open with the same index, so another file
    // can be chosen.
    if (Qvi_ChangeTextureImage(index_, file.ref()) < 0)
        return;
    accept();
}

void Tex_QueryForm::reject() {
    // accept() does not pass through here, so a texture that has just got its new bitmap is not
    // deleted.
    Qvi_DeleteTexture(index_);
    QDialog::reject();
}

int Qvb_QueryUnloadedTextures() {
    // The engine's list first: the answers change the textures the list walks over.
    std::vector<std::pair<int32_t, QString>> missing;
    EngineString name;
    // A negative index ends the walk, so an empty list leads to no question at all.
    for (int32_t index = Qvi_GetUnloadedImageTop(name.ref()); index >= 0;
         index = Qvi_GetUnloadedImageNext(name.ref()))
        missing.emplace_back(index, name.text());
    for (const auto& [index, file] : missing) {
        // The arrow for the question, the hourglass again for the rest of the load.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        Tex_QueryForm form(QApplication::activeWindow());
        form.ShowTexQueryForm(index, file);
        // Qt keeps override cursors on a stack, so each one set needs its own restore, or the
        // arrow would stay.
        QApplication::restoreOverrideCursor();
    }
    Qvi_ClearUnloadedTexture(0);
    return int(missing.size());
}
