// The VRML anchor "VRMLアンカー設定" (URL and description) and inline "VRMLインライン設定" (URL and
// the switch that writes the object into a world file of its own) of the selected shape, or of
// the selected part through its model. Both are modal; "削除" acts at once, OK writes.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QPushButton;

// What the dialogs act on, from the selection at opening.
struct VrmlTarget {
    int32_t part = -1;
    int32_t model = -1, shape = -1; // a shape target when both are set
    bool isShape() const { return model >= 0 && shape >= 0; }
    bool isPart() const { return !isShape() && part >= 0; }
    bool none() const { return !isShape() && !isPart(); }
};
VrmlTarget vrmlTargetOfSelection();

// The URL of an Internet shortcut file (a name ending in "url": the first line beginning with
// "url" after the "[InternetShortcut]" header, from its fifth character on); any other path,
// a shortcut without such a line, or one that cannot be read gives the path itself.
QString GetUrl(const QString& path);

class VrmlDialogBase : public QDialog {
    Q_OBJECT
public:
    QLineEdit* UrlText() const { return urlText_; }
    const VrmlTarget& target() const { return target_; }
    virtual void LoadData() = 0;
    virtual void OKCmd_Click() = 0;
    virtual void DeleteCmd_Click() = 0;

protected:
    VrmlDialogBase(const char* formName, const QString& caption, QWidget* parent);
    // The opening common to both, at the end of the dialog's own: the OK, Cancel and "削除"
    // row under the layout, "参照..." connected, a part without model given an empty one,
    // LoadData.
    void finishOpening(QBoxLayout* layout, QPushButton* ref);
    void prepareTarget();
    void RefCmd_Click();
    // The Yes/No question of "削除" (No the default); true for Yes.
    bool confirmDelete(const QString& text, const QString& title) const;

    VrmlTarget target_;
    QLineEdit* urlText_ = nullptr;
};

class Vrm_AnchorFormDialog : public VrmlDialogBase {
    Q_OBJECT
public:
    explicit Vrm_AnchorFormDialog(QWidget* parent = nullptr);
    void LoadData() override;
    void SaveData();
    void OKCmd_Click() override;
    void DeleteCmd_Click() override;
    QLineEdit* DescriptionText() const { return descriptionText_; }

private:
    QLineEdit* descriptionText_ = nullptr;
};

class Vrm_InlineFormDialog : public VrmlDialogBase {
    Q_OBJECT
public:
    explicit Vrm_InlineFormDialog(QWidget* parent = nullptr);
    void LoadData() override;
    void SaveData();
    // 0 when the URL may be written, 1 after its message(s).
    int32_t CheckUrl();
    void OKCmd_Click() override;
    void DeleteCmd_Click() override;
    QCheckBox* UrlCheck() const { return urlCheck_; }

private:
    QCheckBox* urlCheck_ = nullptr;
};
