// The angle picture: a small square beside a start and an end box that shows an angular range
// as a polygon of as many red segments as the shape has facets, and sets the range by mouse.
// The rules (normalisation, mouse point to angle, the lines drawn) are plain functions; the
// widget keeps no angle of its own, the boxes hold them as text "####0.00".
#pragma once

#include <QLine>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;

enum class AngleKind { Vertical, Horizontal };
enum class SectionLines { Caps, Radii, Chord, None };

// The picture's centre and radius in pixels.
struct AngleGeometry {
    int cx = 0;
    int cy = 0;
    int r = 0;
};
// From the picture's inner size: the halves rounded (halves to even), the radius 2 short.
AngleGeometry angleGeometry(int width, int height);

// The number a box holds: text that is no number counts as 0.
double angleBoxNumber(const QString& text);
QString angleText(double degrees);
// An angle box read through the checked input: -360 to 360, shown "####0.00".
float readAngleBox(QLineEdit* box, float held);

// The horizontal pair: both rounded to whole degrees and taken modulo 360 (keeping the sign),
// the end lowered by 360 when it lies more than a turn beyond the start, and a pair that reads
// the same made a full turn.
void normalizeHorizontalAngles(QString& start, QString& end);
// The vertical pair: the larger first, the start at most 90, the end at least -90.
void normalizeVerticalAngles(QString& start, QString& end);

// The horizontal angle under a mouse point, in (-180, 180]; false within a pixel of the centre.
bool horizontalMouseAngle(const AngleGeometry& g, double x, double y, double* phi);
// Which box the first point of a horizontal drag moves: 0 the start when the end lies farther
// from the point (whole degrees, modulo 360), else 1 the end; ties move the end.
int16_t horizontalDragTarget(double start, double end, double phi);

// The point at a screen angle, y growing downwards, rounded to whole pixels.
QPoint anglePoint(const AngleGeometry& g, double degrees);
// The red lines of a range a to b in n facets, with or without the section lines.
std::vector<QLine> angleRangeLines(AngleKind kind, SectionLines lines, const AngleGeometry& g,
                                   double a, double b, int n, bool sectionOn);

// One drag per dialog, even where it has two pictures.
struct AngleDrag {
    bool dragging = false;
    int16_t which = -1;
};

class AnglePicture : public QWidget {
    Q_OBJECT
public:
    // countMinimum and countMaximum clamp a count not yet checked when the picture repaints.
    AnglePicture(QWidget* parent, const QString& name, AngleKind kind, SectionLines lines,
                 QLineEdit* startBox, QLineEdit* endBox, QLineEdit* countBox, int countMinimum,
                 int countMaximum, AngleDrag* drag, std::function<bool()> sectionOn);

    // The load handler's step: the geometry from the inner size.
    void computeGeometry();
    const AngleGeometry& geometry() const { return geometry_; }
    // The pair's normalisation of the two boxes.
    void normalize();
    // The lines of the boxes' present values.
    std::vector<QLine> currentLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void track(double x, double y);

    AngleKind kind_;
    SectionLines lines_;
    QLineEdit* startBox_;
    QLineEdit* endBox_;
    QLineEdit* countBox_;
    int countMinimum_;
    int countMaximum_;
    AngleDrag* drag_;
    std::function<bool()> sectionOn_;
    AngleGeometry geometry_;
};
