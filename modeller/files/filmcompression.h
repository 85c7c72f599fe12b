// The compression choice that opens when a film starts: frames stored as they are, or each as a
// JPEG picture (Motion JPEG) at a chosen quality. The engine asks for it through its compression
// hook; the last choice is offered again while the program runs.
#pragma once

#include "vendra.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;

class FilmCompressionForm : public QDialog {
public:
    explicit FilmCompressionForm(QWidget* parent, const QvVideoCompression& start);
    QvVideoCompression choice() const;

private:
    void showQuality();
    QComboBox* compressor_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* qualityText_ = nullptr;
};

// The engine's compression hook: shows the form over the active window; 0 when cancelled.
int32_t askFilmCompression(int32_t width, int32_t height, int32_t bitCount,
                           QvVideoCompression* choice, void* user);
