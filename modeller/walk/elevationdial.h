// The walk panel's elevation dial: a side view of the camera looking to the left, its line of
// sight at the camera's pitch and its field of view as a wedge. Dragging the line sets the
// pitch, dragging an edge of the wedge sets the field of view.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class ElevationDial : public QWidget {
public:
    explicit ElevationDial(QWidget* parent);

    // Draws the dial for the elevation t (radians) and keeps t.
    void redrawElevation(float t);
    float panElevation() const { return PanElevation; }
    int16_t dragState() const { return dialDragState; }
    // The pointer's angle about the centre in (-pi, pi]; false on the centre's row or column.
    bool angleAt(float x, float y, double& angle) const;

    // The drags: the elevation line to a (radians, within plus or minus pi/2), an edge to a
    // field of view (degrees, at most 180); the release.
    std::function<void(float radians)> elevationDragged;
    std::function<void(float degrees)> fovyDragged;
    std::function<void()> released;
    // The field of view the wedge shows, in degrees.
    std::function<float()> fovy;

    static constexpr int kCentreX = 25, kCentreY = 19;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    float halfFovy() const;
    float PanElevation = 0;
    int16_t dialDragState = 0; // 0 none, 1 the elevation line, 2 a field-of-view edge
};
