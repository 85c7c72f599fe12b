/*
 * Shows one check box per scanned host and turns the boxes back into registry changes. The
 * constructor fills the list from hosts(), and BitBtn1Click hands the marks to SetRegistration,
 * which matches them to the hosts by index, so rows must stay in host order. The registration
 * object is held by reference: it must be scanned before the dialog is built and must outlive it.
 */
#include "baseform.h"

#include "dialogs/cp932text.h"
#include "dialogs/notice.h"
#include "dialogs/windowsize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

const char* const kRegisterTitle = "準備ウィザード登録";

QString noHostText() {
    return QString::fromUtf8(
        "「家を作る準備をする」ウィザードを組み込む\nアプリケーションが見つかりま"
        "せん。");
}

TBaseForm::TBaseForm(WizardRegistration& registration, bool allMarked, QWidget* parent)
    : QDialog(parent), registration_(registration) {
    setWindowTitle(QString::fromUtf8(kRegisterTitle));
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    CheckListBox1 = new QListWidget(this);
    for (const SAppList& host : registration.hosts()) {
        auto* item = new QListWidgetItem(qvdialog::fromCp932(host.productName), CheckListBox1);
        // Leaving out Qt::ItemIsSelectable lets a row be ticked without ever being highlighted.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // The condition groups as (allMarked || registered), so allMarked ticks a row whatever the
        // registry says.
        item->setCheckState(allMarked || host.registered ? Qt::Checked : Qt::Unchecked);
    }
    BitBtn1 = new QPushButton(QString::fromUtf8("設定"), this);
    BitBtn2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(
        QString::fromUtf8("  以下のアプリケーションがインストールされています。"), this));
    layout->addWidget(CheckListBox1);
    auto* note = new QLabel(QString::fromUtf8("  チェックをつけたアプリケーションで準備ウィザードが"
                                              "使えるようになります。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(buttons);
    // 237 x 176 pixels inside, or larger where the texts need it.
    qvdialog::fitToTexts(this, QSize(237, 176));
    connect(BitBtn1, &QPushButton::clicked, this, &TBaseForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TBaseForm::BitBtn2Click);
}

void TBaseForm::BitBtn1Click() {
    std::vector<bool> marks;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        marks.push_back(CheckListBox1->item(i)->checkState() == Qt::Checked);
    // Hosts changed before a failure have their registered flag updated already, so a second press
    // skips them and goes on with the host that failed.
    const int32_t r = registration_.SetRegistration(2, marks);
    if (r != 0) {
        // The window stays open, so that the user can try again or cancel.
        qvdialog::showNotice(this, QString::fromUtf8(kRegisterTitle),
                             QString::fromUtf8("レジストリに書き込めません。(%1)\n%2")
                                 .arg(r)
                                 .arg(qvdialog::fromCp932(registration_.failure())),
                             QMessageBox::Critical);
        return;
    }
    accept();
}

void TBaseForm::BitBtn2Click() {
    // The marks live only in the list widget, so closing without reading them leaves the registry
    // alone.
    reject();
}
