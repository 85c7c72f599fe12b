// The colour sample library loaded by name as the modeller loads it, drawing into real widgets
// that are then grabbed as the colour editor grabs them for a colour file.
#include "loader/loader.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

struct Pirrow {
    int32_t (*registerWidget)(void*);
    int32_t (*unregisterWidget)(int32_t);
    int32_t (*init)(int32_t, int32_t, int32_t);
    int32_t (*setBack)(int32_t);
    int32_t (*setChecker)(int32_t);
    int32_t (*getChecker)();
    int32_t (*setSample)(int32_t, float, float, float);
    int32_t (*draw)();
    int32_t (*term)(int32_t);
};

// F is deduced from the field, so each symbol is cast to the type of the field that receives it.
// The function returns void because ASSERT_NE needs that.
template <typename F> void bind(void* module, const char* name, F& f) {
    f = reinterpret_cast<F>(qvloader::symbol(module, name));
    ASSERT_NE(f, nullptr) << name;
}

class PirrowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the QApplication, which picks its platform plugin when constructed;
        // offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        void* module = qvloader::load("Pirrow.dll");
        ASSERT_NE(module, nullptr);
        bind(module, "qvPirrowRegisterWidget", p.registerWidget);
        bind(module, "qvPirrowUnregisterWidget", p.unregisterWidget);
        bind(module, "Qvi_InitColorSample", p.init);
        bind(module, "Qvi_SetColorSampleBack", p.setBack);
        bind(module, "Qvi_SetCheckerMode", p.setChecker);
        bind(module, "Qvi_GetCheckerMode", p.getChecker);
        bind(module, "Qvi_SetColorSample", p.setSample);
        bind(module, "Qvi_DrawColorSample", p.draw);
        bind(module, "Qvi_TermColorSample", p.term);
        widget_ = std::make_unique<QWidget>();
        // The same size as the tests pass to init, so the picture fills the grab exactly.
        widget_->resize(64, 64);
        handle_ = p.registerWidget(widget_.get());
        ASSERT_GT(handle_, 0);
    }
    // The widget must go while the application still exists. Its destruction also drops the
    // library's entry; colours and checker mode are not reset here, so the drawing tests set them
    // themselves.
    void TearDown() override {
        widget_.reset();
        app_.reset();
    }
    // One material in the calling order of the dialogs.
    void material(const float object[3], const float emission[3], float opacity) {
        p.setSample(1, object[0], object[1], object[2]);
        // Ambient and specular are zeroed, which leaves emission and the diffuse object colour as
        // the only light in the ball.
        p.setSample(0, 0, 0, 0);
        p.setSample(2, 0, 0, 0);
        p.setSample(3, emission[0], emission[1], emission[2]);
        p.setSample(7, 0, 0, 0);
        p.setSample(4, opacity, 0, 0);
    }
    // The grab sends a paint through the library's event filter. Converting to RGB32 makes pixels
    // comparable with qRgb values.
    QImage drawn() {
        EXPECT_EQ(p.draw(), 0);
        return widget_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    int argc_ = 1;
    char name_[8] = "pirrow";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QWidget> widget_;
    Pirrow p{};
    int32_t handle_ = 0;
};

TEST_F(PirrowTest, BackgroundAloneAtOpacityZeroPlainOrChecker) {
    ASSERT_EQ(p.init(handle_, 64, 64), 0);
    p.setBack(0x00302010); // blue 0x30, green 0x20, red 0x10
    // A white object makes any trace of the ball visible, should opacity 0 fail to hide it.
    const float white[3] = {1, 1, 1}, none[3] = {0, 0, 0};
    material(white, none, 0);
    p.setChecker(0);
    EXPECT_EQ(p.getChecker(), 0);
    QImage plain = drawn();
    ASSERT_EQ(plain.size(), QSize(64, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(plain.pixel(x, y), qRgb(0x10, 0x20, 0x30)) << x << "," << y;

    p.setChecker(1);
    EXPECT_EQ(p.getChecker(), 1);
    QImage checker = drawn();
    std::set<QRgb> tones;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            tones.insert(checker.pixel(x, y));
    // 64 pixels span eight cells each way, so both greys must occur, and no ball shading may add a
    // third tone.
    EXPECT_EQ(tones.size(), 2u);
    EXPECT_FALSE(tones.count(qRgb(0x10, 0x20, 0x30)));
}

TEST_F(PirrowTest, EmissionAndObjectColourShowInTheBall) {
    ASSERT_EQ(p.init(handle_, 64, 64), 0);
    p.setBack(0);
    p.setChecker(0);
    const float black[3] = {0, 0, 0}, red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
    material(black, red, 1);
    QImage glowing = drawn();
    EXPECT_EQ(glowing.pixel(32, 32), qRgb(255, 0, 0));
    // With radius 30 around 31.5 the corner lies at 1.05 on both axes, outside the ball, so it
    // shows the black background.
    EXPECT_EQ(glowing.pixel(0, 0), qRgb(0, 0, 0));

    material(green, black, 1);
    // Here the normal is about (-0.18, 0.18, 0.97) and the diffuse term 0.86, so green comes to
    // about 219.
    const QRgb lit = drawn().pixel(26, 26); // towards the light
    EXPECT_GT(qGreen(lit), 150);
    EXPECT_EQ(qRed(lit), 0);
    EXPECT_EQ(qBlue(lit), 0);
}

TEST_F(PirrowTest, UnknownWindowsAndKindsAreRefusedAndTermEndsTheSample) {
    EXPECT_EQ(p.init(handle_ + 100, 64, 64), -1);
    EXPECT_EQ(p.init(handle_, 0, 64), -1);
    EXPECT_EQ(p.setSample(5, 0, 0, 0), -1);
    EXPECT_EQ(p.registerWidget(widget_.get()), handle_);
    ASSERT_EQ(p.init(handle_, 64, 64), 0);
    EXPECT_EQ(p.term(handle_), 0);
    // Ending the sample cleared the binding, so drawing is refused although the widget is still
    // registered.
    EXPECT_EQ(p.draw(), -1);
    EXPECT_EQ(p.unregisterWidget(handle_), 0);
    EXPECT_EQ(p.init(handle_, 64, 64), -1);
}

} // namespace
