// Three small modal dialogs around the view table: naming a viewpoint to register or overwrite
// (Viw_NameForm), choosing a registered or fixed viewpoint for the camera (Viw_OtherForm), and
// naming a walk that has just been recorded (Viw_WalkNameForm, whose Cancel deletes the walk).
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;
class QListWidget;
class QPushButton;

class Viw_NameForm : public QDialog {
    Q_OBJECT
public:
    // name: what NameText starts with (empty from the main window, the selected entry's name
    // from a viewpoint dialog).
    explicit Viw_NameForm(const QString& name, QWidget* parent = nullptr);

    void NewCmd_Click();
    void OverwriteCmd_Click();
    QLineEdit* nameText() const { return nameText_; }
    QPushButton* newCmd() const { return newCmd_; }
    QPushButton* overwriteCmd() const { return overwriteCmd_; }

    int16_t overwriteLocked = 0;
    int32_t targetIndex = -1;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void nameChanged();
    // The view to store, from the open viewpoint dialog or the camera, into row 1 at index.
    void storeView(int32_t index);

    QLineEdit* nameText_ = nullptr;
    QPushButton* newCmd_ = nullptr;
    QPushButton* overwriteCmd_ = nullptr;
    QPushButton* cancelCmd_ = nullptr;
};

// The index of the first registered viewpoint named exactly name; -1 when none is.
int32_t Viw_FindViewByName(const QString& name);

class Viw_OtherForm : public QDialog {
    Q_OBJECT
public:
    explicit Viw_OtherForm(const QString& caption, QWidget* parent = nullptr);

    void ViewNameList_Click(int row);
    void OKCmd_Click();
    void CancelCmd_Click();
    QListWidget* viewNameList() const { return list_; }

protected:
    // Escape, as Cancel: the camera goes back to the view at opening.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* list_ = nullptr;
    struct {
        float eye[3], direction[3];
        float fieldOfView, bank, distance;
    } savedView_{};
};

// Shows the other-view dialog modally with its caption ("その他の視点" or "視点呼出").
void showViewOtherForm(QWidget* parent, const QString& caption);

class Viw_WalkNameForm : public QDialog {
    Q_OBJECT
public:
    explicit Viw_WalkNameForm(QWidget* parent = nullptr);

    void RegisterCmd_Click();
    void CancelCmd_Click();
    QLineEdit* nameText() const { return nameText_; }
    QPushButton* registerCmd() const { return registerCmd_; }

    int16_t walkNamed = -1;

protected:
    void reject() override;

private:
    QLineEdit* nameText_ = nullptr;
    QPushButton* registerCmd_ = nullptr;
};

// Names the walk RecordingLead: named -1 when the user registered a name, 0 when the user
// cancelled and the walk was deleted.
void showViewWalkNameForm(int16_t& named);
