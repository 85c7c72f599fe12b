// The rendering conditions dialog (130): view, output size in a unit and resolution, background
// colour or picture, renderer and the ray tracer's settings. Every change goes straight into the
// render settings record; the start button ends it with kStart.
#pragma once

#include "renderdoc.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace glimmoth {

class CRenderCondDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStart = 1025;
    static constexpr int kCancel = 2;
    CRenderCondDlg(QWidget* parent, CRenderDoc* doc);

    // The size shown in the unit for pixels (rounded to one decimal).
    static double shownSize(int32_t pixels, int32_t unit, int32_t resolution);
    // Checks a typed width or height in the unit; the pixels, or -1 with the message.
    static int32_t pixelsOfSize(double value, int32_t unit, int32_t resolution, QString* message);

    void reject() override { done(kCancel); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void push();
    void showSize();
    void enableRenderer();
    void fillSamples();
    void selectSample();
    void leaveSizeField(QLineEdit* field, bool width);
    bool pullInt(QLineEdit* field, int lo, int hi, int32_t& to);
    bool pullFloat(QLineEdit* field, double lo, double hi, float& to);
    void rangeMessage(QLineEdit* field, const QString& lo, const QString& hi, bool integer);

    CRenderDoc* doc_;
    CInfo& in_;
    QComboBox *view_, *unit_, *shading_, *order_, *antiType_, *samples_;
    QLineEdit *width_, *height_, *resolution_, *picturePath_, *depth_, *gain_, *voxel_[3];
    QCheckBox *pictureBox_, *antiBox_;
    QLabel* rgb_[3];
    QPushButton *swatch_, *colourButton_, *browse_;
    QRadioButton *zbuffer_, *raytrace_, *colourRadio_, *pictureRadio_;
    bool filling_ = false;
};

} // namespace glimmoth
