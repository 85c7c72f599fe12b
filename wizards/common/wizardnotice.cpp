/*
 * Shows an information box through the suite's shared notice routine, telling the user that a
 * wizard's data will be saved nowhere.
 */
#include "wizardnotice.h"

#include "dialogs/notice.h"

namespace wizardui {

void noticeStartedWithoutModeller(QWidget* parent, const QString& title) {
    qvdialog::showNotice(
        parent, title,
        QString::fromUtf8("このウィザードはモデラーから起動されていないため、\n"
                          "作成したデータはどこにも保存されません。\n"
                          "モデラーの[ファイル]－[新規作成]からウィザードを選んでください。"),
        QMessageBox::Information);
}

} // namespace wizardui
