/*
 * Asks about pictures the engine could not load, one modal box each. The round walks the engine's
 * list, makes a fresh form per entry and counts the boxes it showed.
 */
#include "texqueryform.h"

#include "enginetext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

Tex_QueryForm::Tex_QueryForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tex_QueryForm"));
    setWindowTitle(QStringLiteral("テクスチャ"));
    setModal(true);
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("FileLabel"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
}

void Tex_QueryForm::ShowTexQueryForm(int32_t index, const QString& fileName) {
    index_ = index;
    fileName_ = fileName;
    // Finds the label by the object name the constructor gave it, so both names must change
    // together; a failed lookup would be a null dereference here.
    findChild<QLabel*>(QStringLiteral("FileLabel"))
        ->setText(QStringLiteral("テクスチャファイル [") + fileName +
                  QStringLiteral("] が見つかりません"));
    exec();
}

int Qvb_QueryUnloadedTextures() {
    int asked = 0;
    EngineString name;
    // A negative index ends the walk, so with nothing unloaded no box appears and the result is 0.
    for (int32_t index = Qvi_GetUnloadedImageTop(name.ref()); index >= 0;
         index = Qvi_GetUnloadedImageNext(name.ref())) {
        // The arrow for the question, the hourglass again for the rest of the load.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        Tex_QueryForm form(QApplication::activeWindow());
        form.ShowTexQueryForm(index, name.text());
        QApplication::restoreOverrideCursor();
        ++asked;
    }
    Qvi_ClearUnloadedTexture(0);
    return asked;
}
