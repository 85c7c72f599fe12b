/*
 * Asks the user how a film is to be compressed, in a modal dialog with a codec list and a quality
 * slider. askFilmCompression opens the form on the choice kept from the last OK, and on a new OK
 * copies the form's choice into that store and to the caller. Changes of codec or quality go
 * through showQuality, which keeps the slider and its number in step with the codec.
 */
#include "filmcompression.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// What the user chose last; a new film offers it again.
QvVideoCompression& lastChoice() {
    // Lives until the program ends; returned by reference so that askFilmCompression can assign to
    // it.
    static QvVideoCompression choice{QV_VIDEO_UNCOMPRESSED, 75};
    return choice;
}

} // namespace

FilmCompressionForm::FilmCompressionForm(QWidget* parent, const QvVideoCompression& start)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FilmCompressionForm"));
    setWindowTitle(QStringLiteral("ビデオの圧縮"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* compressorLabel = new QLabel(QStringLiteral("圧縮プログラム(&C):"), this);
    compressor_ = new QComboBox(this);
    compressor_->setObjectName(QStringLiteral("CompressorCombo"));
    compressor_->addItem(QStringLiteral("全フレーム (非圧縮)"), QV_VIDEO_UNCOMPRESSED);
    compressor_->addItem(QStringLiteral("Motion JPEG"), QV_VIDEO_MJPEG);
    compressorLabel->setBuddy(compressor_);
    auto* qualityLabel = new QLabel(QStringLiteral("圧縮の品質(&Q):"), this);
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setObjectName(QStringLiteral("QualitySlider"));
    quality_->setRange(1, 100);
    quality_->setMinimumWidth(160);
    qualityLabel->setBuddy(quality_);
    qualityText_ = new QLabel(this);
    qualityText_->setObjectName(QStringLiteral("QualityText"));
    // Room for the widest number, so the slider keeps its length as digits come and go.
    qualityText_->setMinimumWidth(
        qualityText_->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    grid->addWidget(compressorLabel, 0, 0);
    grid->addWidget(compressor_, 0, 1, 1, 2);
    grid->addWidget(qualityLabel, 1, 0);
    grid->addWidget(quality_, 1, 1);
    grid->addWidget(qualityText_, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(compressor_, &QComboBox::currentIndexChanged, this, [this] { showQuality(); });
    connect(quality_, &QSlider::valueChanged, this, [this] { showQuality(); });

    // A codec the list does not offer gives -1 and falls back to row 0, uncompressed.
    const int row = compressor_->findData(start.codec);
    compressor_->setCurrentIndex(row < 0 ? 0 : row);
    // Tested here because the slider would only clamp: 0 would become 1 and 250 would become 100,
    // not 75.
    quality_->setValue(start.quality < 1 || start.quality > 100 ? 75 : start.quality);
    // Needed because setting an unchanged value emits no signal: with row 0 and quality 1 the
    // number would stay blank and the slider enabled.
    showQuality();
}

// The quality means something for Motion JPEG only.
void FilmCompressionForm::showQuality() {
    const bool jpeg = compressor_->currentData().toInt() == QV_VIDEO_MJPEG;
    quality_->setEnabled(jpeg);
    qualityText_->setEnabled(jpeg);
    qualityText_->setText(QString::number(quality_->value()));
}

// The quality is returned for uncompressed films too, so the slider's position survives to the
// next film.
QvVideoCompression FilmCompressionForm::choice() const {
    return {compressor_->currentData().toInt(), quality_->value()};
}

// Returns 1 after OK; after Cancel 0, with *choice and the kept choice untouched.
int32_t askFilmCompression(int32_t, int32_t, int32_t, QvVideoCompression* choice, void*) {
    FilmCompressionForm form(QApplication::activeWindow(), lastChoice());
    if (form.exec() != QDialog::Accepted)
        return 0;
    lastChoice() = form.choice();
    *choice = lastChoice();
    return 1;
}
