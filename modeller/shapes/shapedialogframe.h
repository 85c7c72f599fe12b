// The frame that every shape parameter dialog shares: the name, the placement boxes, the lock,
// and what Preview, Restore, OK and Cancel do to the engine and the selection. A dialog is
// modeless, stays on top, exists once and edits the selected shape; a kind adds its controls in
// kindArea() and its parameter routines through the virtual hooks.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWindow;

// Runs the action when Enter is pressed in the box (the key is swallowed) and, unless onLeave
// is false, when the box loses the focus to another control of its window.
void onEnterOrLeave(QLineEdit* box, std::function<void()> action, bool onLeave = true);

// Sets ControlEventsOn false for its life and gives back the value it found.
class ControlEventsOff {
public:
    ControlEventsOff();
    ~ControlEventsOff();
    ControlEventsOff(const ControlEventsOff&) = delete;
    ControlEventsOff& operator=(const ControlEventsOff&) = delete;

private:
    bool was_;
};

class ShapeDialogFrame : public QDialog {
    Q_OBJECT
public:
    ShapeDialogFrame(int16_t typeCode, const char* formName, const QString& caption,
                     const QStringList& sizeCaptions);

    // The load steps: pictures, type code, topmost, shared position, selection, parameters,
    // controls, lock. Called once, before the dialog is shown.
    void loadForm();
    // Fills every control from the selection and the working copy.
    void Mdl_SetData();

    int16_t typeCode() const { return typeCode_; }
    // True from OK or Cancel on, while the closed dialog waits to be deleted.
    bool unloading() const { return unloading_; }

    QLineEdit* NameText = nullptr;
    std::array<QLineEdit*, 3> LocateText{};
    std::array<QLineEdit*, 3> RotateText{};
    std::array<QLineEdit*, 3> SizeText{};
    QCheckBox* LockCheck = nullptr;
    QPushButton* OKCmd = nullptr;
    QPushButton* PreviewCmd = nullptr;
    QPushButton* RestoreCmd = nullptr;
    QPushButton* CancelCmd = nullptr;

protected:
    // The area under the placement boxes that a kind fills with its own controls.
    QGridLayout* kindArea() const { return kindArea_; }

    // Reads and checks every control into the selection and the working copy.
    void Mdl_GetData();

    // The kind's parts of the frame's routines; the box has none.
    virtual void computePictureGeometry() {}
    virtual void getParameter() {}
    virtual void setParameter() {}
    virtual void backupParameter() {}
    virtual void restoreParameter() {}
    virtual void setKindData() {}
    virtual void getKindData() {}
    virtual void repaintPictures() {}
    // Called by Cancel of a new shape after it is deselected, before it is deleted.
    virtual void newShapeDeselected() {}

    // Whether OK (ok true) or Preview may go on; asked before the box being typed in is left.
    virtual bool buttonAllowed(bool) { return true; }
    // The buttons; a kind that departs from the frame overrides them.
    virtual void preview();
    virtual void okClicked();
    virtual void restore();
    void cancel();
    // OK's steps after the values are read: write, close and hand the selection back.
    void writeAndClose();

    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void unload();
    void leaveFocusedBox();
    void lockClicked();
    void checkNameText(const QString& edited);

    int16_t typeCode_;
    // The drawing area that had the keyboard when the dialog opened.
    QPointer<QWindow> keyboardOwner_;
    QGridLayout* kindArea_ = nullptr;
    QString acceptedName_;
    bool unloading_ = false;
};

// A kind's dialog with its working copy of the parameters and the backup taken at opening.
template <typename Parameter> class ShapeParameterDialog : public ShapeDialogFrame {
public:
    using ShapeDialogFrame::ShapeDialogFrame;
    const Parameter& parameter() const { return p_; }

protected:
    void backupParameter() override { backup_ = p_; }
    void restoreParameter() override { p_ = backup_; }

    Parameter p_, backup_;
};
