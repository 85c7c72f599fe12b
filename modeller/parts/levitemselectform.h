// "表示項目の設定": which of the ten item kinds the part tree shows, kept in the registry.
#pragma once

#include <QDialog>
#include <cstdint>

class QListWidget;

class Lev_ItemSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit Lev_ItemSelectForm(QWidget* parent = nullptr);

    // The ten switches LevItemVisible from key Environment (created as 0 when missing), and
    // back.
    static void GetLevViewItem();
    static void SetLevViewItem();
    // 1 after the last showing closed with OK, 0 after Cancel.
    static inline int16_t clickOKCmd = 0;

    QListWidget* shownList() const { return list1_; }
    QListWidget* hiddenList() const { return list2_; }
    void OKCmd_Click();
    void CancelCmd_Click();

private:
    void move(QListWidget* from, QListWidget* to, bool all);
    QListWidget* list1_;
    QListWidget* list2_;
};
