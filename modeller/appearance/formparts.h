// Pieces the appearance dialogs share: the command buttons of common/dialogbuttons.h and the
// small dialog that asks for the name of a new colour or light.
#pragma once

#include "common/dialogbuttons.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;

// The name of a new colour or light: OK with an empty name shows the message and stays open;
// with a name it runs create and closes. Cancel, Esc and the close box change nothing.
class NewNameForm : public QDialog {
    Q_OBJECT
public:
    NewNameForm(QWidget* parent, const char* formName, const QString& label, const char* boxName,
                const QString& initial, const QString& emptyMessage,
                std::function<void(const QString&)> create);
    QLineEdit* nameBox;

private:
    void accept() override;
    QString emptyMessage_;
    std::function<void(const QString&)> create_;
};
