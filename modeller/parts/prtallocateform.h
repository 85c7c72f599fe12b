// The placement dialog of a part: name, location, rotation and size (shown in the current unit
// as the scale factor times the part's own extent), the part's lock, display and layer-list
// switches acting at once, and the re-edit of a part that a wizard made. Modeless and on top;
// PartDialogKind is 1 while it is open.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Prt_AllocateForm : public QDialog {
    Q_OBJECT
public:
    explicit Prt_AllocateForm(QWidget* parent = nullptr);
    ~Prt_AllocateForm() override;

    // The open dialog, or null.
    static Prt_AllocateForm* current();

    // Fills the boxes from SelectionState.
    void Prt_SetData();
    // Reads and checks every box into SelectionState.
    void Prt_GetData();

    void OKCmd_Click();
    void PreviewCmd_Click();
    void RestoreCmd_Click();
    void CancelCmd_Click();
    void WizardCmd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void finish();
    void switchClicked(QCheckBox* box);
    bool wallOpeningMode() const;

    QLineEdit* name_;
    std::array<QLineEdit*, 3> locate_{}, rotate_{}, size_{};
    QCheckBox* lock_;
    QCheckBox* disp_;
    QCheckBox* layerDisp_;
    QCheckBox* sizeChange_;
    QPushButton* ok_;
    QPushButton* preview_;
    QPushButton* restore_;
    QPushButton* cancel_;
    QPushButton* wizard_;
    int32_t wizardId_ = 0;
    bool loaded_ = false;
    bool closingByCode_ = false;
};

// The open dialog made here (raised when open), on the selected part.
Prt_AllocateForm* showAllocateForm();
