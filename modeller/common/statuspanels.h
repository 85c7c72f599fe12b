// The main window's status bar `MainStatusBar` with its seven keyed panels, the status message
// and the panels that tell the working layer, the selection and the drag operation.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <cstdint>
#include <vector>

// One panel: a picture and a text side by side. A panel sized to its contents grows and
// shrinks with them; a fixed one stays one picture wide.
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    StatusPanel(const QString& key, QWidget* parent);
    QString key() const { return objectName(); }
    // The picture by its key in the picture list of the current toolbar mode; a key the list
    // does not hold shows no picture.
    void setPictureKey(const QString& key);
    QString pictureKey() const { return pictureKey_; }
    void setText(const QString& text);
    QString text() const { return text_->text(); }
    // true: the panel fits its contents; false: it is one picture wide.
    void setFitsContents(bool fits);
    bool fitsContents() const { return fits_; }

private:
    QLabel* picture_;
    QLabel* text_;
    QString pictureKey_;
    bool fits_ = true;
};

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent);
    // "Message", "CurrentParts", "Status1", "Status2", "Status3", "GridInterval", "BaseSize".
    StatusPanel* panel(const QString& key) const;

private:
    std::vector<StatusPanel*> panels_;
};

// The status bar that the procedures below write into (null: they do nothing).
void setMainStatusBar(MainStatusBar* bar);
MainStatusBar* mainStatusBar();

// The text of the panel "Message", painted at once so that it shows during a long operation.
void Qvb_SetStatusMessage(const QString& text);
// What the panel "Message" shows now.
QString Qvb_GetStatusMessage();

// Rewrites the panel of the working layer: its number and its name as the engine has it now.
void Qvb_ShowCurrentLayer();

// Rewrites the layer, selection and drag panels for an interaction mode.
void Qvb_ShowStatusPanels(int16_t mode);

// The redraws of the grid interval and base size panels ("1000mm").
void Mai_PrintGridInterval();
void Mai_PrintBaseSize();
