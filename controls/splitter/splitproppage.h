// The control's property page "一般": the bar thickness and the number of divisions are edited;
// the crossing and the bar display are shown only. The page exchanges with the control by the
// properties' persistence names, so it edits any object that has them.
#pragma once

#include "panesash_export.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

class PANESASH_EXPORT CSplitPropPage : public QDialog {
    Q_OBJECT
public:
    explicit CSplitPropPage(QObject* control, QWidget* parent = nullptr);

    // Fills the page from the control, as when it opens; every field counts as unchanged.
    void readFromControl();
    // Checks every field and, when all hold, writes the changed ones to the control. A refused
    // field shows its message, gets the focus back, and nothing is written.
    bool apply();

    // The page's members: the values last exchanged.
    short crossX() const { return crossX_; }
    short crossY() const { return crossY_; }
    bool dispMode() const { return dispMode_; }
    short border() const { return border_; }
    int32_t dispModeEx() const { return dispModeEx_; }

    // The message of a refused field, shown in a message box; tests read it from there.
    static QString integerMessage();
    static QString rangeMessage(int low, int high);

public slots:
    void accept() override;

private:
    bool parseShort(QLineEdit* edit, short& value);
    bool parseLong(QLineEdit* edit, int32_t& value);
    void refuse(QLineEdit* edit, const QString& message);

    QPointer<QObject> control_;
    short crossX_ = 250;
    short crossY_ = 250;
    bool dispMode_ = true;
    short border_ = 2;
    int32_t dispModeEx_ = 4;

    QLineEdit* borderEdit_ = nullptr;
    QLineEdit* crossXEdit_ = nullptr;
    QLineEdit* crossYEdit_ = nullptr;
    QCheckBox* dispModeCheck_ = nullptr;
    QLineEdit* dispModeExEdit_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;

    bool crossXChanged_ = false;
    bool crossYChanged_ = false;
    bool dispModeChanged_ = false;
    bool borderChanged_ = false;
    bool dispModeExChanged_ = false;
};
