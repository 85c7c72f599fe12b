// The start panel of the New command (Wiz_OpenForm): the registered wizards' icons on its first
// tab, the scene browser on its second; and the list of registered wizards it shows.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class FileSelectForm;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// What the panel hands back to the New command.
struct WizardChoice {
    QString path;     // ExePath, or the chosen file's folder with a trailing '/'
    QString fileName; // "~QZWIZ.QZS", or the chosen file's name
    int32_t thumbnailSize = 0;
    int16_t selflg = 0; // 0 empty scene, 1 run a wizard, 2 open a file
    int32_t wizardId = 0;
    QString wname;
};

class Wiz_OpenForm : public QDialog {
    Q_OBJECT
public:
    explicit Wiz_OpenForm(QWidget* parent = nullptr);

    // Shows the panel modally: 1 OK with the choice filled, 0 Cancel.
    static int16_t Wiz_Select(QWidget* parent, WizardChoice& choice);

    void LoadWizardInfo();
    void showTab(int tab);
    void selectIcon(int index);
    int currentTab() const { return currentTab_; }
    int selectedIcon() const { return selectedIcon_; }

    static int Wiz_GetTabIndex();
    static void Wiz_SetTabIndex(int tab);

protected:
    // Escape ends the panel as its Cancel and its close box do.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(int16_t result);
    void SetWizardMenuShow();

    int currentTab_ = -1;
    int selectedIcon_ = -1;
    int16_t result_ = 0;
    bool closing_ = false;
    QStackedWidget* pages_;
    QWidget* picture2_;
    QLabel* frame_;
    QCheckBox* showWizardCheck_;
    QPushButton* newOk_;
    FileSelectForm* browser_;
};
