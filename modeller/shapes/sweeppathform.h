// The path editor "経路編集": the small window open while a sweep's path is edited in the views.
// It shows the selected point's number and coordinates, chooses a point by number, moves it by
// typed coordinates, switches it between corner and smooth, deletes it, writes the path, puts
// the path of its opening back, and ends path editing.
#pragma once

#include "sweeppath.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class Mdl_SweepForm;

class Mdl_RouteForm : public QDialog {
    Q_OBJECT
public:
    // Shows the editor for the sweep dialog (modeless); its load hides the dialog.
    static Mdl_RouteForm* open(Mdl_SweepForm* sweep);
    // The open editor, or null.
    static Mdl_RouteForm* current();
    ~Mdl_RouteForm() override;

    // The selected point's number and coordinates, and RouteDivision, into the boxes.
    void setData();

    std::array<QLineEdit*, 5> PointText{}; // number, X, Y, Z, division (not shown)
    std::array<QLabel*, 5> CaptionLabel{};
    QPushButton* SmoothCmd = nullptr;
    QPushButton* DeleteCmd = nullptr;
    QPushButton* OKCmd = nullptr;
    QPushButton* PreviewCmd = nullptr;
    QPushButton* RestoreCmd = nullptr;
    QPushButton* CancelCmd = nullptr;

    void smooth();
    void deletePoint();
    void preview();
    void restore();
    void ok();
    void cancel();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit Mdl_RouteForm(Mdl_SweepForm* sweep);
    void load();
    void leaveBox(int index);
    // Erases the path in the plan views (drawing it again by XOR), or draws it.
    void drawPath();
    void unload();

    Mdl_SweepForm* sweep_;
    RouteCopy opening_;
    bool unloading_ = false;
};
