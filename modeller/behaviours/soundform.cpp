/*
 * Sets the four sound files of a model in a modal dialog, one slot for each start and end of the
 * forward and return motions. The constructor reads the slots from the engine and keeps the names
 * in readName_; edits stay in the text boxes until OK writes all four slots, so Cancel has nothing
 * to undo.
 */
#include "soundform.h"

#include "common/tooltipform.h"
#include "files/etcfileform.h"
#include "settings/enginetext.h"

#include "vendra.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SoundForm::SoundForm(int32_t model, int32_t actionNum, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), model_(model) {
    setObjectName(QStringLiteral("SoundForm"));
    setWindowTitle(QStringLiteral("効果音の設定"));
    auto* grid = new QGridLayout(this);
    const char* captions[4] = {"往動作開始時", "往動作終了時", "復動作開始時", "復動作終了時"};
    for (int slot = 0; slot < 4; ++slot) {
        auto* label = new QLabel(QString::fromUtf8(captions[slot]), this);
        label->setObjectName(QStringLiteral("CaptionLabel%1").arg(slot));
        FileNameText[slot] = new QLineEdit(this);
        FileNameText[slot]->setObjectName(QStringLiteral("FileNameText%1").arg(slot));
        FileNameText[slot]->setMinimumWidth(260);
        RefButton[slot] = new QPushButton(QStringLiteral("参照..."), this);
        RefButton[slot]->setObjectName(QStringLiteral("RefButton%1").arg(slot));
        // Keeps Enter from pressing a browse button; OK is the default.
        RefButton[slot]->setAutoDefault(false);
        // Each slot takes two grid rows, caption above box: slot 2 uses rows 4 and 5, and the four
        // end at row 7, with the buttons in row 8.
        grid->addWidget(label, slot * 2, 0, 1, 2);
        grid->addWidget(FileNameText[slot], slot * 2 + 1, 0);
        grid->addWidget(RefButton[slot], slot * 2 + 1, 1);
        connect(RefButton[slot], &QPushButton::clicked, this,
                [this, slot] { RefButton_Click(slot); });
        EngineString name;
        Qvi_GetSound(model_, slot, &readOn_[slot], name.ref());
        readName_[slot] = name.text();
        FileNameText[slot]->setText(readName_[slot]);
        // A single action leaves just slot 0 open to editing. The disabled slots still show their
        // names and are written back on OK.
        if (actionNum == 1 && slot > 0) {
            FileNameText[slot]->setEnabled(false);
            RefButton[slot]->setEnabled(false);
        }
    }
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* ok = button("OKCmd", QStringLiteral("ＯＫ"));
    ok->setDefault(true);
    QPushButton* restore = button("RestoreCmd", QStringLiteral("元に戻す"));
    restore->setAutoDefault(false);
    QPushButton* cancel = button("CancelCmd", QStringLiteral("ｷｬﾝｾﾙ"));
    cancel->setAutoDefault(false);
    grid->addLayout(buttons, 8, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &SoundForm::OKCmd_Click);
    connect(restore, &QPushButton::clicked, this, &SoundForm::RestoreCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

void SoundForm::SoundSet(int32_t modelindex, int32_t actionNum, QWidget* parent) {
    // exec() blocks until the dialog is closed, so it can live on the stack.
    SoundForm form(modelindex, actionNum, parent);
    Qvb_SetTopMost(&form, true);
    form.exec();
}

void SoundForm::OKCmd_Click() {
    // Every slot is written switched on; the engine switches off an empty or missing file.
    for (int slot = 0; slot < 4; ++slot) {
        EngineString file(FileNameText[slot]->text());
        Qvi_SetSound(model_, slot, 1, file.ref());
    }
    accept();
}

void SoundForm::RestoreCmd_Click() {
    // Puts back the names read at opening in the boxes alone; the engine gets them with OK.
    for (int slot = 0; slot < 4; ++slot)
        FileNameText[slot]->setText(readName_[slot]);
}

void SoundForm::RefButton_Click(int slot) {
    // path goes in as the present name and comes back as the chosen one; on a result other than 1
    // the box is left as it was.
    QString path = FileNameText[slot]->text();
    if (Etc_FileForm::WavFileSelect(path) == 1)
        FileNameText[slot]->setText(path);
}
