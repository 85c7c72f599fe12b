// The general settings' page "フォグ": the fog mode with its curve pictures and the density.
#include "envmainform.h"

#include "common/numberformat.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <cmath>

// ---- Fog curve pictures -------------------------------------------------------------------

QImage fogCurvePicture(int mode, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    // The margins are 28 left, 12 right, 18 above and 22 below. At 180 by 120 the plot is 140 by
    // 80 pixels, with right() at 167 and bottom() at 97, since QRect's edges are the last pixels
    // inside.
    const QRect plot(28, 18, w - 40, h - 40);
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // Axes with their arrows and labels: density upwards, distance to the right.
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawText(QRect(0, 0, w, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("↑霧の濃さ"));
    p.drawText(QRect(0, h - 16, w - 2, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("距離→"));
    p.drawText(QRect(2, plot.top(), 24, 12), Qt::AlignRight, QStringLiteral("濃"));
    p.drawText(QRect(2, plot.bottom() - 12, 24, 12), Qt::AlignRight, QStringLiteral("薄"));
    p.drawText(QRect(plot.left(), plot.bottom() + 2, 24, 12), Qt::AlignLeft, QStringLiteral("近"));
    p.drawText(QRect(plot.right() - 24, plot.bottom() + 2, 24, 12), Qt::AlignRight,
               QStringLiteral("遠"));
    // The density against distance: none, a straight rise, 1 - e^-x and 1 - e^-(x^2).
    QPainterPath path;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // Mode 0 and unknown modes keep 0, a flat line on the distance axis. At t = 1 mode 2
        // reaches 1 - e^-3.5, about 0.97, and mode 3 reaches 1 - e^-6.25, about 0.998, so both
        // curves end just under the top.
        double d = 0;
        if (mode == 1)
            d = t;
        else if (mode == 2)
            d = 1 - std::exp(-3.5 * t);
        else if (mode == 3)
            d = 1 - std::exp(-(2.5 * t) * (2.5 * t));
        // Pixel rows grow downwards, so the density is subtracted from the bottom. In mode 1 at t
        // = 0.5, in a 180 by 120 picture, the point is (28 + 70, 97 - 40) = (98, 57).
        const QPointF at(plot.left() + t * plot.width(), plot.bottom() - d * plot.height());
        // Without the moveTo the path would begin with a line from (0, 0).
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    p.setPen(QPen(QColor(0, 0, 192), 2));
    p.drawPath(path);
    return image;
}

// ---- Fog -----------------------------------------------------------------------------------

void EnvMainForm::buildFogPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("濃さの変化のしかた："), page), 0, 0);
    auto* group = new QButtonGroup(page);
    const char* captions[4] = {"フォグなし", "パターン１", "パターン２", "パターン３"};
    fogPictures_ = new QStackedWidget(page);
    fogPictures_->setObjectName(QStringLiteral("FogPictures"));
    // The index i is at once the fog mode, the button id and the place of the picture in the
    // stack, so the captions must follow the order of the modes.
    for (int i = 0; i < 4; ++i) {
        fogOption_[i] = new QRadioButton(QString::fromUtf8(captions[i]), page);
        fogOption_[i]->setObjectName(QStringLiteral("FogOption(%1)").arg(i));
        group->addButton(fogOption_[i], i);
        grid->addWidget(fogOption_[i], 1 + i, 0);
        connect(fogOption_[i], &QRadioButton::clicked, this, [this, i] { FogOption_Click(i); });
        auto* picture = new QLabel(fogPictures_);
        picture->setObjectName(QStringLiteral("FogPicture(%1)").arg(i));
        picture->setPixmap(QPixmap::fromImage(fogCurvePicture(i, QSize(180, 120))));
        fogPictures_->addWidget(picture);
    }
    grid->addWidget(fogPictures_, 0, 1, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("フォグの濃さ："), page), 5, 0);
    fogDensityText_ = numberBox(page, "FogDensityText");
    fogDensityText_->setText(QStringLiteral("0.00"));
    grid->addWidget(fogDensityText_, 5, 1);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(QStringLiteral("薄く"), page));
    fogSlider_ = new QSlider(Qt::Horizontal, page);
    fogSlider_->setObjectName(QStringLiteral("FogSlider"));
    fogSlider_->setRange(0, 100);
    sliderRow->addWidget(fogSlider_);
    sliderRow->addWidget(new QLabel(QStringLiteral("濃く"), page));
    grid->addLayout(sliderRow, 6, 0, 1, 3);
    // Moving the slider only rewrites the text, 37 becoming 0.37; fogDensity_ follows when the box
    // is validated or when OK reads the text.
    connect(fogSlider_, &QSlider::valueChanged, this, [this](int value) {
        fogDensityText_->setText(formatNumber(value / 100.0, QStringLiteral("####0.00")));
    });
}

void EnvMainForm::Env_LoadFog() {
    fogMode_ = Qvi_GetFogMode();
    // The mode indexes fogOption_ and the picture stack, so a value outside 0 to 3 falls back to
    // no fog.
    if (fogMode_ < 0 || fogMode_ > 3)
        fogMode_ = 0;
    fogOption_[fogMode_]->setChecked(true);
    fogPictures_->setCurrentIndex(fogMode_);
    Qvi_GetFogDensity(&fogDensity_);
    // With signals on, setValue would run the slider's handler, which writes to the box. A density
    // of 0.456 puts the slider at 46.
    fogSlider_->blockSignals(true);
    fogSlider_->setValue(int(std::lround(fogDensity_ * 100)));
    fogSlider_->blockSignals(false);
    fogDensityText_->setText(formatNumber(fogDensity_, QStringLiteral("####0.00")));
    // The density can be edited in the two exponential modes; modes 0 and 1 leave both controls
    // disabled.
    const bool density = fogMode_ >= 2;
    fogDensityText_->setEnabled(density);
    fogSlider_->setEnabled(density);
    Qvi_SetFogExpParam(3.5f, 0.05f);
}

// Picking an option changes just the page: fogMode_ keeps its old value until Env_UpdateFog looks
// for the checked button.
void EnvMainForm::FogOption_Click(int index) {
    fogDensityText_->setEnabled(index >= 2);
    fogSlider_->setEnabled(index >= 2);
    fogPictures_->setCurrentIndex(index);
}

void EnvMainForm::Env_UpdateFog() {
    for (int i = 0; i < 4; ++i)
        if (fogOption_[i]->isChecked())
            fogMode_ = i;
    Qvi_SetFogMode(fogMode_);
    double value = fogDensity_;
    // The text is the common source for typed and slider input; if it is not numeric, the density
    // held before is sent.
    if (isNumericText(fogDensityText_->text(), &value))
        fogDensity_ = float(value);
    Qvi_SetFogDensity(fogDensity_);
}
