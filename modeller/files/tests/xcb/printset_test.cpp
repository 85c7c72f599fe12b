// The print dialog and the print commands on a real X server over the real engine and z-buffer
// library, printing into a PDF file (no printer needed) that pdftoppm turns back into pixels:
// the dialog's sizes, layout and registry values, the captured and the rendered picture on the
// page, the top view's print colours undone, and the clipboard copy; and on the system's
// printers of a CUPS scheduler of the test's own, the keyboard, the printer and font dialogs
// the print dialog opens, and the printer set-up of the File menu.
#include "modalscript.h"
#include "outputtest.h"
#include "privatecups.h"
#include "windowmanager.h"

#include "common/edition.h"
#include "common/mainstate.h"
#include "common/statuspanels.h"
#include "common/viewcapture.h"
#include "files/printing.h"
#include "files/printsetform.h"
#include "mainwindow/mainwindow.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace modellertest;
using namespace outputtest;

namespace {

// Looks for a label of that name first and then for an edit box, so the tests can read a shown and
// a typed value alike. A name that fits neither is reported as a failure and gives an empty
// string.
QString text(QWidget* form, const QString& name) {
    if (auto* label = form->findChild<QLabel*>(name))
        return label->text();
    if (auto* box = form->findChild<QLineEdit*>(name))
        return box->text();
    ADD_FAILURE() << name.toStdString();
    return {};
}
// Lets the tests pass a plain literal for the name. The names are ASCII, so Latin-1 is enough.
QString text(QWidget* form, const char* name) {
    return text(form, QString::fromLatin1(name));
}

// Sends real key strokes after selecting the old text, so the first key replaces it and the dialog
// reacts to each key in turn. "400" is therefore seen as 4, 40 and 400, which setText would not
// do.
void typeInto(QWidget* form, const QString& name, const QString& value) {
    auto* box = child<QLineEdit>(form, name);
    box->selectAll();
    QTest::keyClicks(box, value);
}

// The first page of a PDF at 72 pixels per inch (one pixel per point).
QImage pdfPage(const QString& pdf) {
    // With -singlefile, pdftoppm puts no page number in the name, so the picture is exactly the
    // prefix plus .png.
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, prefix});
    // If no picture was made the QImage is null and stays null through the conversion, which is
    // why the tests check isNull before reading pixels.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

constexpr int32_t kRed = 0x0000FF; // Windows colour value: red in the low byte

// Prints into a PDF file in the test's own folder, with a perspective view of 400 x 300 pixels. At
// 72 pixels per inch that is 400 x 300 points, so positions on the page can be worked out by hand.
class PrintSetTest : public OutputWindowTest {
public:
    void SetUp() override {
        app();
        // Built from dir_, which exists as soon as the test object does; root_ is filled only by
        // the base SetUp further down.
        pdf_ = QString::fromStdString(dir_.path()) + QStringLiteral("/print.pdf");
        setFilePrinter(pdf_);
        // The program's printer outlives a single test, so paper and orientation are set each
        // time, before the window exists.
        programPrinter().setPageSize(QPageSize(QPageSize::A4));
        programPrinter().setPageOrientation(QPageLayout::Portrait);
        OutputWindowTest::SetUp();
        window_->setPersViewSize(400, 300);
        // The window takes its new size through the X server, and the sizes expected in the tests
        // hold only once the area really is 400 x 300.
        ASSERT_TRUE(waitUntil([&] { return window_->areaSize(3) == QSize(400, 300); }));
        // A red background can be told from white paper by reading one pixel near the picture's
        // corner.
        Qvi_SetBackColor(3, kRed);
        boxPart();
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
    void TearDown() override {
        // The window goes first, while its printer is still set. The empty path then takes the
        // file printer away again.
        OutputWindowTest::TearDown();
        setFilePrinter(QString());
    }

    // A dialog of the view opened as the print command opens it, without printing.
    std::unique_ptr<PrintSetForm> openForm(int16_t view) {
        // The view is captured before the form is built, and the saved settings are loaded before
        // the printer's data.
        Qvb_CopyViewImage(view);
        auto form = std::make_unique<PrintSetForm>(window_.get());
        form->setView(view);
        form->LoadSetting();
        form->LoadPrinterInfo();
        return form;
    }

    QString pdf_;
};

// Follows the numbers in the dialog from pixels to points to a position on the page, for a picture
// of 400 x 300.
TEST_F(PrintSetTest, OutputSizesResolutionsAndTheRefusedResolution) {
    auto form = openForm(3);
    auto* sizes = child<QComboBox>(form.get(), QStringLiteral("OutputSizeCombo"));
    auto* ppi = child<QComboBox>(form.get(), QStringLiteral("PpiCombo"));
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_EQ(sizes->currentIndex(), 0);
    EXPECT_EQ(text(form.get(), "ImageSizeLabel"), QStringLiteral("400× 300 pixel"));
    // Row 2 is 144 pixels per inch, twice the 72 of the view, so both sides double to 800 x 600.
    ppi->setCurrentIndex(2);
    EXPECT_EQ(text(form.get(), "PpiText"), QStringLiteral("144"));
    EXPECT_EQ(text(form.get(), "ImageSizeLabel"), QStringLiteral("800× 600 pixel"));
    {
        BoxRecorder boxes;
        ppi->setCurrentIndex(3);
        // The picture would be 22 pixels wide at 4, 222 at 40 and 2222 at 400. The last is past
        // the 1280 pixels checked below, so it is the third key that brings up the message.
        typeInto(form.get(), QStringLiteral("PpiText"), QStringLiteral("400"));
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral("画像ピクセル数の最大値を超えています。")));
        // Typed key by key: 4 and 40 were taken, 400 went back to 40.
        EXPECT_EQ(text(form.get(), "PpiText"), QStringLiteral("40"));
        EXPECT_LE(form->outputWidthPixels(), 1280);
        // 400 * 40 / 72 is 222.2, so 222 pixels: the width follows the resolution that was put
        // back and not the refused one.
        EXPECT_EQ(form->outputWidthPixels(), qRound(400 * 40 / 72.0));
    }

    // Page-filling sizes inside the margins, and the centred position.
    const float W = form->printableWidth(), H = form->printableHeight();
    // The checks below need a real page that is taller than wide, as A4 portrait is.
    ASSERT_GT(W, 100);
    ASSERT_GT(H, W);
    ppi->setCurrentIndex(0);
    // Row 3 fills the printable area in both directions without regard to the picture's ratio. Row
    // 4 fills the width and keeps the ratio, so the height is three quarters of the width.
    sizes->setCurrentIndex(3);
    EXPECT_NEAR(form->outputWidthPoints(), W, 0.5);
    EXPECT_NEAR(form->outputHeightPoints(), H, 0.5);
    sizes->setCurrentIndex(4);
    EXPECT_NEAR(form->outputWidthPoints(), W, 0.5);
    EXPECT_NEAR(form->outputHeightPoints(), W * 300 / 400, 0.5);
    // Row 3 of the units is points, so a typed 20 is a margin of 20 points and can be compared
    // with printX and printY directly.
    child<QComboBox>(form.get(), QStringLiteral("UnitCombo"))->setCurrentIndex(3);
    for (int i = 0; i < 4; ++i)
        typeInto(form.get(), QStringLiteral("MarginText(%1)").arg(i), QStringLiteral("20"));
    sizes->setCurrentIndex(0);
    child<QComboBox>(form.get(), QStringLiteral("LayoutCombo"))->setCurrentIndex(1);
    // Centred between the margins: 40 points of margin and the picture's 400 come off the width,
    // and half of the rest is added to the left margin. With a width of 560 that would be 20 + 120
    // / 2 = 80.
    EXPECT_EQ(form->printX(), qRound(20 + (W - 40 - 400) / 2));
    EXPECT_EQ(form->printY(), qRound(20 + (H - 40 - 300) / 2));
    // Row 0 puts the picture's corner where the top and left margins meet.
    child<QComboBox>(form.get(), QStringLiteral("LayoutCombo"))->setCurrentIndex(0);
    EXPECT_EQ(form->printX(), 20);
    EXPECT_EQ(form->printY(), 20);

    // A typed width with the fixed ratio gives the other side.
    child<QComboBox>(form.get(), QStringLiteral("UnitCombo"))->setCurrentIndex(0);
    sizes->setCurrentIndex(5);
    // Checked before typing, because the height follows the width only while the ratio is fixed.
    EXPECT_TRUE(child<QCheckBox>(form.get(), QStringLiteral("FixRatioCheck"))->isChecked());
    typeInto(form.get(), QStringLiteral("WidthText"), QStringLiteral("12"));
    // 12 wide at 400 to 300 gives 12 * 3 / 4 = 9.
    EXPECT_EQ(text(form.get(), "HeightText"), QStringLiteral("9"));
    // A title box takes digits only.
    typeInto(form.get(), QStringLiteral("TitleMarginText(0)"), QStringLiteral("1.5"));
    EXPECT_EQ(text(form.get(), "TitleMarginText(0)"), QStringLiteral("15"));
}

// Neither the top view nor a perspective view with shading mode 0 offers a larger size, so both
// choices are disabled and the picture is printed with one point per pixel of the view.
TEST_F(PrintSetTest, TheTopViewAndWireFramePrintAtTheViewSize) {
    struct Case {
        int16_t view;
        int32_t shading;
    };
    for (const Case c : {Case{2, 1}, Case{3, 0}}) {
        SCOPED_TRACE(c.view);
        // Set before the form is opened, so that the capture and the form both find the mode of
        // this case.
        Qvi_SetShadingMode(c.shading);
        auto form = openForm(c.view);
        EXPECT_FALSE(child<QComboBox>(form.get(), QStringLiteral("OutputSizeCombo"))->isEnabled());
        EXPECT_FALSE(child<QComboBox>(form.get(), QStringLiteral("PpiCombo"))->isEnabled());
        const QSize area = window_->areaSize(c.view);
        EXPECT_EQ(form->outputWidthPoints(), area.width());
        EXPECT_EQ(form->outputHeightPoints(), area.height());
    }
    // The mode belongs to the engine and the fixture does not reset it, so it is put back here for
    // the tests that follow.
    Qvi_SetShadingMode(1);
}

// Goes through three forms: one that saves, one that reads the same values back, and one that
// meets values outside the range of their lists.
TEST_F(PrintSetTest, SettingsAreSavedInTheirOrderAndOutOfRangeValuesLoadAsDefaults) {
    {
        auto form = openForm(3);
        child<QComboBox>(form.get(), QStringLiteral("UnitCombo"))->setCurrentIndex(3);
        // Four different numbers, so two margins stored under each other's name would be noticed.
        const char* values[4] = {"10", "20", "30", "40"};
        for (int i = 0; i < 4; ++i)
            typeInto(form.get(), QStringLiteral("MarginText(%1)").arg(i),
                     QString::fromLatin1(values[i]));
        child<QComboBox>(form.get(), QStringLiteral("PpiCombo"))->setCurrentIndex(2);
        child<QCheckBox>(form.get(), QStringLiteral("TitleCheck"))->setChecked(true);
        // The title font from the font dialog.
        form->show();
        bool fontDialogShown = false;
        DialogAnswer font([&](QWidget* dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(dialog);
            ASSERT_NE(fonts, nullptr);
            fontDialogShown = true;
            fonts->setCurrentFont(QFont(QStringLiteral("IPAGothic"), 14));
            fonts->accept();
        });
        // Returns when the font dialog has been closed, so the flag can be read straight after it.
        child<QPushButton>(form.get(), QStringLiteral("FontCmd"))->click();
        EXPECT_TRUE(fontDialogShown);
        EXPECT_TRUE(form->isVisible());
        child<QPushButton>(form.get(), QStringLiteral("SaveSettingCmd"))->click();
    }
    // Only its presence is checked, since the family actually stored can depend on the fonts
    // installed on the machine.
    EXPECT_FALSE(readString(1, "Environment", "PrnFontName").isEmpty());
    struct Stored {
        const char* name;
        int32_t value;
    };
    // The margins are stored in the order left, right, top, bottom. The image width of 800 follows
    // from 400 pixels at 144 per inch, and the paper and orientation numbers go with the A4
    // portrait page of SetUp.
    for (const Stored& s :
         {Stored{"PrintSetting", 1}, Stored{"PrnMarginL", 10}, Stored{"PrnMarginR", 20},
          Stored{"PrnMarginT", 30}, Stored{"PrnMarginB", 40}, Stored{"PrnPpi", 144},
          Stored{"PrnUnit", 3}, Stored{"PrnLayoutOption", 1}, Stored{"PrnOrientation", 1},
          Stored{"PrnPaperSize", 9}, Stored{"PrnTitlePrint", 1}, Stored{"PrnImageWidth", 800},
          Stored{"PrnFontSize", 14}, Stored{"PrnFontItalic", 0}}) {
        // No expected value is -99, so a value that was not read cannot pass for a stored one.
        int32_t value = -99;
        EXPECT_TRUE(readLong(1, "Environment", s.name, &value)) << s.name;
        EXPECT_EQ(value, s.value) << s.name;
    }
    {
        // The first form is gone by now, so what this one shows can only come from the saved
        // settings or the defaults.
        auto form = openForm(3);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(text(form.get(), QStringLiteral("MarginText(%1)").arg(i)),
                      QString::number((i + 1) * 10));
        EXPECT_EQ(text(form.get(), "PpiText"), QStringLiteral("144"));
        EXPECT_EQ(text(form.get(), "TitleText"), QStringLiteral("図面イメージ"));
    }
    // Each of these numbers lies beyond its list or options. They must neither select a row that
    // is not there nor leave the list without a row: row 0 is expected each time.
    writeUserLong("Environment", "PrnOrientation", 7);
    writeUserLong("Environment", "PrnIndex", 99);
    writeUserLong("Environment", "PrnOutputSizeOption", 9);
    writeUserLong("Environment", "PrnUnit", 12);
    programPrinter().setPageOrientation(QPageLayout::Landscape);
    auto form = openForm(3);
    EXPECT_TRUE(
        child<QRadioButton>(form.get(), QStringLiteral("OrientationOption(0)"))->isChecked());
    EXPECT_EQ(child<QComboBox>(form.get(), QStringLiteral("PrinterCombo"))->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(form.get(), QStringLiteral("OutputSizeCombo"))->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(form.get(), QStringLiteral("UnitCombo"))->currentIndex(), 0);
    // The label beside the boxes has to follow the unit that was put back, which is centimetres
    // for row 0.
    EXPECT_EQ(text(form.get(), "UnitLabel(2)"), QStringLiteral("cm"));
}

// ---- Printing
// ------------------------------------------------------------------------------------

TEST_F(PrintSetTest, PrintsTheCaptureOrTheRenderIntoThePdfAndUndoesTheTopViewColours) {
    // Read before any printing, because the top view is printed in colours of its own and must
    // give these back.
    int32_t back = 0, axis = 0, grid = 0, fore = 0;
    Qvi_GetBackColor(4, &back);
    Qvi_GetAxisColor(&axis);
    Qvi_GetGridColor(&grid);
    Qvi_GetOrthoForeColor(&fore);
    struct Case {
        const char* name;
        const char* item;
        int ppiRow;
        bool title;
        QRgb expected; // the colour at the picture's corner on the page
        bool rendered;
    };
    // At row 0, 72 pixels per inch, the capture has enough pixels. At row 2, 144 per inch, the
    // picture has to be rendered. The top view expects a white corner, not its colour on the
    // screen.
    const Case cases[] = {
        {"captured", "PersPrintMenu", 0, false, qRgb(255, 0, 0), false},
        {"rendered", "PersPrintMenu", 2, true, qRgb(255, 0, 0), true},
        {"top view", "TopPrintMenu", 0, false, qRgb(255, 255, 255), false},
    };
    const QString renderFile = TempFolder + QStringLiteral("/~raytmp.qzb");
    const QString bitmap = TempFolder + QStringLiteral("/~tlrimg.tmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results of the case before would count as this one's, so the page and both signs of a
        // render are removed first.
        QFile::remove(pdf_);
        QFile::remove(renderFile);
        QFile::remove(bitmap);
        QPointF origin;
        DialogAnswer answer([&](QWidget* dialog) {
            auto* form = qobject_cast<PrintSetForm*>(dialog);
            ASSERT_NE(form, nullptr);
            child<QComboBox>(form, QStringLiteral("LayoutCombo"))->setCurrentIndex(0);
            child<QComboBox>(form, QStringLiteral("UnitCombo"))->setCurrentIndex(3);
            for (int i = 0; i < 4; ++i)
                typeInto(form, QStringLiteral("MarginText(%1)").arg(i), QStringLiteral("10"));
            // The resolution choice is disabled for the top view, so it is set only for the
            // perspective view.
            if (qstrcmp(c.item, "PersPrintMenu") == 0)
                child<QComboBox>(form, QStringLiteral("PpiCombo"))->setCurrentIndex(c.ppiRow);
            child<QCheckBox>(form, QStringLiteral("TitleCheck"))->setChecked(c.title);
            // The title line below the picture's corner.
            typeInto(form, QStringLiteral("TitleMarginText(1)"), QStringLiteral("360"));
            // Where the printable area begins on the paper, in points. At 72 pixels per inch this
            // is also the pixel position in the page picture.
            origin = programPrinter().pageLayout().paintRectPoints().topLeft();
            child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
        });
        BoxRecorder boxes;
        window_->menuClick(QString::fromLatin1(c.item));
        EXPECT_EQ(answer.seen, QStringLiteral("PrintSetForm"));
        // A successful print shows no message, so each recorded box is a failure that carries its
        // own text.
        for (const Box& box : boxes.boxes)
            ADD_FAILURE() << box.text.toStdString();
        ASSERT_TRUE(QFileInfo(pdf_).isFile());
        // Both files must exist after the rendered case and be absent after the other two.
        EXPECT_EQ(QFileInfo(renderFile).exists(), c.rendered);
        EXPECT_EQ(QFileInfo(bitmap).exists(), c.rendered);
        const QImage page = pdfPage(pdf_);
        ASSERT_FALSE(page.isNull());
        // The picture starts 10 points inside the printable area.
        const QPoint corner = (origin + QPointF(12, 12)).toPoint();
        const QColor seen = page.pixelColor(corner);
        // The page goes through a PDF and back to pixels, so a difference of 40 per channel is
        // accepted. Red and white still lie far apart.
        EXPECT_NEAR(seen.red(), qRed(c.expected), 40);
        EXPECT_NEAR(seen.green(), qGreen(c.expected), 40);
        EXPECT_NEAR(seen.blue(), qBlue(c.expected), 40);
        // Outside the picture the page is white.
        const QColor outside = page.pixelColor((origin + QPointF(5, 5)).toPoint());
        EXPECT_GT(outside.red() + outside.green() + outside.blue(), 3 * 240);
        // The captured image is held only while printing and has to be released afterwards.
        EXPECT_TRUE(persistentViewImage(3).isNull());
        EXPECT_EQ(AxisDisplay, 1);
    }
    int32_t now[4] = {};
    Qvi_GetBackColor(4, &now[0]);
    Qvi_GetAxisColor(&now[1]);
    Qvi_GetGridColor(&now[2]);
    Qvi_GetOrthoForeColor(&now[3]);
    // Compared after the top view, the last case, has had its chance to change the colours.
    EXPECT_EQ(now[0], back);
    EXPECT_EQ(now[1], axis);
    EXPECT_EQ(now[2], grid);
    EXPECT_EQ(now[3], fore);
}

// The title line is printed at its font's size where its offsets put it, wholly on the page, as
// the miniature page shows the page's geometry in points: with the printer's own font and with
// a font chosen with ﾌｫﾝﾄ....
TEST_F(PrintSetTest, TheTitleIsPrintedAtItsFontSizeWhollyOnThePage) {
    struct Case {
        const char* what;
        int chosenSize; // 0: no font chosen
    };
    for (const Case& c : {Case{"the printer's font", 0}, Case{"a chosen font", 12}}) {
        SCOPED_TRACE(c.what);
        // Settings saved by the case before would bring its font along, so each case starts
        // without any.
        writeUserLong("Environment", "PrintSetting", 0);
        QFile::remove(pdf_);
        QPointF origin;
        // Shared by both cases: the picture goes 10 points inside the printable area, and the
        // title 40 across and 400 down from the area's corner.
        auto fill = [&](QDialog* form) {
            child<QComboBox>(form, QStringLiteral("LayoutCombo"))->setCurrentIndex(0);
            child<QComboBox>(form, QStringLiteral("UnitCombo"))->setCurrentIndex(3);
            for (int i = 0; i < 4; ++i)
                typeInto(form, QStringLiteral("MarginText(%1)").arg(i), QStringLiteral("10"));
            child<QCheckBox>(form, QStringLiteral("TitleCheck"))->setChecked(true);
            child<QLineEdit>(form, QStringLiteral("TitleText"))->setText(QStringLiteral("TITLE"));
            typeInto(form, QStringLiteral("TitleMarginText(0)"), QStringLiteral("40"));
            typeInto(form, QStringLiteral("TitleMarginText(1)"), QStringLiteral("400"));
            origin = programPrinter().pageLayout().paintRectPoints().topLeft();
        };
        std::vector<ModalScript::Step> steps;
        // The last step has to ask the script about its first step, but the script is built from
        // the steps. The pointer is filled once the script exists, and until then the condition is
        // simply false.
        const ModalScript* running = nullptr;
        if (c.chosenSize == 0) {
            steps.push_back({named("PrintSetForm"), [&](QDialog* form) {
                                 fill(form);
                                 child<QPushButton>(form, QStringLiteral("OKCmd"))->click();
                             }});
        } else {
            // The click opens the font dialog inside this step, so the step ends only when the
            // font dialog has closed. The second step runs while the first is still waiting.
            steps.push_back({named("PrintSetForm"), [&](QDialog* form) {
                                 fill(form);
                                 child<QPushButton>(form, QStringLiteral("FontCmd"))->click();
                             }});
            steps.push_back({isA<QFontDialog>, [&](QDialog* dialog) {
                                 static_cast<QFontDialog*>(dialog)->setCurrentFont(
                                     QFont(QStringLiteral("IPAGothic"), c.chosenSize));
                                 dialog->accept();
                             }});
            steps.push_back(
                {named("PrintSetForm"),
                 [&](QDialog* form) { child<QPushButton>(form, QStringLiteral("OKCmd"))->click(); },
                 // Once the font has been taken.
                 [&] { return running && running->finished(0); }});
        }
        ModalScript script(steps);
        // Set before the menu command, so the condition of the third step can be met once the
        // steps begin to run.
        running = &script;
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("PersPrintMenu"));
        // All steps have to run: one without a chosen font, three with it.
        EXPECT_EQ(script.started(), steps.size());
        for (const Box& box : boxes.boxes)
            ADD_FAILURE() << box.text.toStdString();
        ASSERT_TRUE(QFileInfo(pdf_).isFile());
        const QImage page = pdfPage(pdf_);
        ASSERT_FALSE(page.isNull());
        // The dark pixels below the picture are the title's.
        QRect title;
        // The picture ends 310 points down and the title starts at 400, so a search from 380 meets
        // the title and not the picture.
        const int from = qRound(origin.y()) + 380;
        for (int y = from; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor p = page.pixelColor(x, y);
                // Dark means below 128 on average. The rectangle grows by one pixel at a time into
                // the smallest one that holds them all.
                if (p.red() + p.green() + p.blue() < 3 * 128)
                    title = title.united(QRect(x, y, 1, 1));
            }
        SCOPED_TRACE("title " + std::to_string(title.x()) + "," + std::to_string(title.y()) + " " +
                     std::to_string(title.width()) + "x" + std::to_string(title.height()) +
                     " on a page " + std::to_string(page.width()) + "x" +
                     std::to_string(page.height()));
        ASSERT_FALSE(title.isEmpty()) << "no title printed";
        // Capitals of a font of at most 12 points, at the offsets from the printable area.
        EXPECT_LE(title.height(), 14);
        EXPECT_GE(title.height(), 4);
        // The ink of a letter does not start exactly at the given position, hence the few points
        // allowed in each direction.
        EXPECT_NEAR(title.left(), origin.x() + 40, 6);
        EXPECT_NEAR(title.top(), origin.y() + 400, 8);
        EXPECT_LT(title.width(), 120);
        // Dark pixels in the last column would mean that the text runs on beyond the paper.
        EXPECT_LT(title.right(), page.width() - 1) << "cut at the page edge";
    }
}

TEST_F(PrintSetTest, AFailedRenderPrintsTheCaptureStretched) {
    // The renderer's target blocked: it cannot write its picture.
    const QString bitmap = TempFolder + QStringLiteral("/~tlrimg.tmp");
    // A folder stands where the picture file should go. The folder inside it keeps it from being
    // removed as an empty one.
    QDir().mkpath(bitmap + QStringLiteral("/held"));
    DialogAnswer answer([&](QWidget* dialog) {
        // Row 2 asks for 144 pixels per inch, which is what makes the command render at all.
        child<QComboBox>(dialog, QStringLiteral("PpiCombo"))->setCurrentIndex(2);
        child<QPushButton>(dialog, QStringLiteral("OKCmd"))->click();
    });
    window_->menuClick(QStringLiteral("PersPrintMenu"));
    // Cleared away before the first fatal check, so a failing test does not leave later renders
    // blocked.
    QDir(bitmap).removeRecursively();
    ASSERT_TRUE(QFileInfo(pdf_).isFile());
    const QImage page = pdfPage(pdf_);
    ASSERT_FALSE(page.isNull());
    // The capture, stretched, stands in: red near the corner of the picture centred on the page.
    const QPointF centre = programPrinter().pageLayout().paintRectPoints().center();
    // The picture reaches 200 points left and 150 points up from the centre, so 190 and 140 are 10
    // points inside its top left corner.
    const QColor seen = page.pixelColor((centre - QPointF(190, 140)).toPoint());
    EXPECT_GT(seen.red(), 200);
    EXPECT_LT(seen.green(), 60);
}

TEST_F(PrintSetTest, CancelOrEscapePrintsNothingAndTheCopyPutsTheViewOnTheClipboard) {
    // Escape, where the keyboard is in the dialog, does what ｷｬﾝｾﾙ does.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "ｷｬﾝｾﾙ");
        // The message is emptied for each round, otherwise the second could pass on the text left
        // by the first.
        window_->statusPanels()->panel(QStringLiteral("Message"))->setText(QString());
        DialogAnswer answer([escape](QWidget* dialog) {
            if (!escape) {
                child<QPushButton>(dialog, QStringLiteral("CancelCmd"))->click();
                return;
            }
            keyInWindow(dialog, Qt::Key_Escape);
        });
        window_->menuClick(QStringLiteral("PersPrintMenu"));
        EXPECT_EQ(answer.seen, QStringLiteral("PrintSetForm"));
        EXPECT_FALSE(QFileInfo(pdf_).exists());
        EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("Message"))->text(),
                  QStringLiteral("印刷を中止しました"));
    }

    for (int view : {3, 2}) {
        SCOPED_TRACE(view);
        // Emptied first, so an image found afterwards was put there by this view's copy.
        QGuiApplication::clipboard()->clear();
        window_->menuClick(QStringLiteral("CopyClipboard"), view);
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_FALSE(copied.isNull());
        EXPECT_EQ(copied.size(), window_->areaSize(view));
        // Both sides are brought to one pixel format, so the comparison is about colours and not
        // about how they are stored.
        EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB888),
                  window_->canvas(view).convertToFormat(QImage::Format_RGB888));
        EXPECT_TRUE(persistentViewImage(view).isNull());
    }
}

} // namespace

// In both cases the command ends with a single message and opens no print dialog. The second half
// works through Ctrl+P, which reaches the same command from the keyboard.
TEST_F(PrintSetTest, AHiddenViewOrNoPrinterPrintsNothing) {
    window_->menuClick(QStringLiteral("SplitMenu"), 3); // the perspective view alone
    {
        BoxRecorder boxes;
        window_->menuClick(QStringLiteral("TopPrintMenu"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("上面図が表示されていないので印刷できません。"));
    }
    setFilePrinter(QString());
    if (!installedPrinters().isEmpty())
        return; // a machine with printers: the dialog would open
    // A text the program does not use itself, so its return proves that the status from before the
    // capture was put back.
    Qvb_SetStatusMessage(QStringLiteral("before the print"));
    BoxRecorder boxes;
    window_->activateWindow();
    // The key stroke is a shortcut of the window, which has to be the active one to take it.
    ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("プリンタが設定されていません"));
    // The box is the product's, and the capture's status is gone with the capture.
    EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(currentEdition().productTitle));
    EXPECT_EQ(Qvb_GetStatusMessage(), QStringLiteral("before the print"));
    EXPECT_EQ(AxisDisplay, 1);
    EXPECT_TRUE(persistentViewImage(3).isNull());
    EXPECT_FALSE(QFileInfo(pdf_).exists());
}

// ---- The printer's state and the printer set-up ------------------------------------------------

TEST(PrinterState, TheSystemsReportGivesThePrinterError) {
    struct Case {
        PrinterStatus status;
        int32_t error;
    };
    const Case cases[] = {
        {{true, false, true}, 0},    {{true, true, true}, 482},   {{true, false, false}, 483},
        {{false, false, true}, 484}, {{false, true, false}, 484}, {{true, true, false}, 482},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printerErrorOf(c.status), c.error)
            << c.status.known << c.status.failed << c.status.paperOffered;
}

TEST_F(PrintSetTest, AnUnusablePrinterIsToldCheckedInThePrintDialogAndTheSettingsDropped) {
    // The file printer's folder is gone: nothing can be printed on it.
    const QString gone = root_ + QStringLiteral("/gone/print.pdf");
    setFilePrinter(gone);
    // Marks settings as saved, so that the 0 read back at the end shows they were really dropped.
    writeUserLong("Environment", "PrintSetting", 1);
    bool printDialogShown = false;
    DialogAnswer answer([&](QWidget* dialog) {
        // The answer takes whatever dialog comes first, so the cast is what tells the printer
        // dialog from the program's own print dialog.
        printDialogShown = qobject_cast<QPrintDialog*>(dialog) != nullptr;
        qobject_cast<QDialog*>(dialog)->reject();
    });
    BoxRecorder boxes;
    window_->menuClick(QStringLiteral("PersPrintMenu"));
    EXPECT_TRUE(printDialogShown);
    // One box comes before the printer dialog and one after it, which tells the user to start the
    // command again.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("エラー番号 482 でエラーが発生しました。 \n"
                                                  "プリンタが使用できない状態になっています。\n"
                                                  "次に表示するダイアログでプリンタ状態を確認し、\n"
                                                  "必要に応じてプリンタを変更してください。"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(boxes.boxes[1].text,
              QStringLiteral("印刷を行うには、再度メニューから[印刷...]を選択してください。"));
    // Neither 0 nor 1, so a failed read cannot look like a result.
    int32_t saved = -1;
    EXPECT_TRUE(readLong(1, "Environment", "PrintSetting", &saved));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(window_->statusPanels()->panel(QStringLiteral("Message"))->text(),
              QStringLiteral("印刷できません"));
    EXPECT_FALSE(QFileInfo(gone).exists());
    EXPECT_EQ(AxisDisplay, 1);
}

// Accepting and rejecting must end alike here: the dialog is left with the file printer it had, so
// the list shows PDF and the port label its path.
TEST_F(PrintSetTest, ThePrinterSetUpButtonOpensThePrintDialogAndTheListFollowsIt) {
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        auto form = openForm(3);
        // The form is shown without its own event loop, so the test keeps control and can click
        // and look at it directly.
        form->show();
        auto* setUp = child<QPushButton>(form.get(), QStringLiteral("PrinterCmd"));
        ASSERT_EQ(setUp->text(), QStringLiteral("ﾌﾟﾘﾝﾀ設定"));
        bool printDialogShown = false, formShown = false;
        DialogAnswer answer([&](QWidget* dialog) {
            printDialogShown = qobject_cast<QPrintDialog*>(dialog) != nullptr;
            // The print dialog waits under the printer dialog it opened.
            formShown = form->isVisible();
            if (accepted)
                qobject_cast<QDialog*>(dialog)->accept();
            else
                qobject_cast<QDialog*>(dialog)->reject();
        });
        // Comes back after the printer dialog has been answered, so the flags and the list can be
        // checked at once.
        QTest::mouseClick(setUp, Qt::LeftButton);
        EXPECT_TRUE(printDialogShown);
        EXPECT_TRUE(formShown);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(child<QComboBox>(form.get(), QStringLiteral("PrinterCombo"))->currentText(),
                  QStringLiteral("PDF"));
        EXPECT_EQ(text(form.get(), "PortNameLabel"), pdf_);
        EXPECT_TRUE(child<QPushButton>(form.get(), QStringLiteral("SaveSettingCmd"))->isEnabled());
    }
}

// ---- On the system's printers ----------------------------------------------------------------

namespace {

// The completed jobs of one queue of the scheduler this process prints to.
int completedJobsOf(const QString& queue) {
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"),
                 {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue});
    lpstat.waitForFinished(20000);
    const QString listed = QString::fromLocal8Bit(lpstat.readAllStandardOutput());
    return int(listed.split(u'\n', Qt::SkipEmptyParts).size());
}

// The count is the total for the queue, not the number of new jobs, so a caller with earlier jobs
// passes the old count plus one. Printing goes on after the program has handed over the job, hence
// the wait of up to a minute.
bool waitForJobOf(const QString& queue, int count) {
    return waitUntil([&] { return completedJobsOf(queue) >= count; }, 60000);
}

// The printer dialog has several lists and their names are Qt's own affair, so the right one is
// recognised by holding the queue's name. If no list does, the failure is recorded and the dialog
// stays as it was.
void choosePrinterIn(QDialog* printDialog, const QString& queue) {
    for (auto* list : printDialog->findChildren<QComboBox*>()) {
        const int row = list->findText(queue);
        if (row >= 0) {
            list->setCurrentIndex(row);
            return;
        }
    }
    ADD_FAILURE() << "no printer list with " << queue.toStdString();
}

// The print dialog of Ctrl+P on a system with two printers: the CUPS scheduler of the test's own,
// with "second" the system's default and "qvtest" the other, each printing into a file. The
// program's printer starts at the system's default, as at a start of the program.
class PrintCupsTest : public OutputWindowTest {
public:
    void SetUp() override {
        // Checked first, as without a running scheduler the tests have no printer to print to.
        ASSERT_TRUE(cups_.ok()) << cups_.error();
        ASSERT_TRUE(cups_.addQueue("second", true)) << cups_.error();
        app();
        QPrinter& printer = programPrinter();
        // The program's printer is shared by all tests of the process, so its name is kept and
        // given back in TearDown.
        keptPrinter_ = printer.printerName();
        // A fatal failure in SetUp keeps the test body from running, so nothing is sent to a
        // printer outside the test's scheduler.
        ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("second"));
        printer.setPrinterName(QPrinterInfo::defaultPrinterName());
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        OutputWindowTest::SetUp();
        boxPart();
        Qvi_ViewWholePerspective(1, 0.0f, 1.0f);
    }
    void TearDown() override {
        // The window is destroyed before the printer is changed back, so it does not live to see
        // the change.
        OutputWindowTest::TearDown();
        programPrinter().setPrinterName(keptPrinter_);
    }

    // Types Ctrl+P where the keyboard is, or into the window if no widget has it. The call lasts
    // until the print dialog has been closed, so scripts and answers must be armed before it and
    // the status can be read after it.
    void ctrlP() {
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window_.get(), Qt::Key_P, Qt::ControlModifier);
    }
    QString status() const {
        return window_->statusPanels()->panel(QStringLiteral("Message"))->text();
    }

    // A member, so the scheduler is there before SetUp and remains until TearDown has finished.
    qvtest::PrivateCups cups_;
    QString keptPrinter_;
};

} // namespace

// Return is typed without a click before it and has to reach OK. The danger is another button
// taking the key, which would open the printer dialog.
TEST_F(PrintCupsTest, ReturnInThePrintDialogAcceptsItAndPrints) {
    WindowManagerOnDisplay manager(window_.get());
    bool setUpOpened = false;
    // Stands by for a printer dialog that should not come. If it does, it is noted and closed, so
    // the test fails but does not hang.
    ModalScript script({
        {isA<QPrintDialog>,
         [&](QDialog* dialog) {
             setUpOpened = true;
             dialog->reject();
         }},
    });
    DialogAnswer answer(
        [&](QWidget* form) {
            if (!waitUntil([&] { return form->isActiveWindow(); })) {
                ADD_FAILURE() << "the print dialog did not take the keyboard";
                // The dialog must be closed here too, since otherwise ctrlP would wait for an
                // answer that nobody gives.
                static_cast<QDialog*>(form)->reject();
                return;
            }
            EXPECT_TRUE(child<QPushButton>(form, QStringLiteral("OKCmd"))->isDefault());
            // The key goes where a user's would, to the widget with the keyboard, so the dialog
            // itself has to pass it on to OK.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : form, Qt::Key_Return);
        },
        QStringLiteral("PrintSetForm"));
    ctrlP();
    EXPECT_EQ(answer.seen, QStringLiteral("PrintSetForm"));
    EXPECT_FALSE(setUpOpened);
    ASSERT_EQ(status(), QStringLiteral("印刷を終了しました"));
    // The scheduler belongs to this test, so the first completed job is the one just printed and
    // no earlier count is needed.
    ASSERT_TRUE(waitForJobOf(QStringLiteral("second"), 1));
}

// Each button opens its dialog over the print dialog, and OK has to print afterwards with what was
// chosen there: on another printer in the first case, with another title font in the second.
TEST_F(PrintCupsTest, ThePrinterAndFontButtonsComeBackToThePrintDialogWhoseOkPrints) {
    struct Case {
        const char* button;
        std::function<bool(QDialog*)> opened;
        const char* printer; // where the print goes
    };
    const Case cases[] = {
        {"PrinterCmd", isA<QPrintDialog>, "qvtest"},
        {"FontCmd", isA<QFontDialog>, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case from the system's default, without the settings the last one saved.
        programPrinter().setPrinterName(QStringLiteral("second"));
        writeUserLong("Environment", "PrintSetting", 0);
        const QString printer = QString::fromLatin1(c.printer);
        // Counted before printing, because the queue keeps the jobs of earlier cases.
        const int jobs = completedJobsOf(printer);
        PrintSetForm* form = nullptr;
        bool underIt = false;
        QString shownPrinter, chosenFont;
        // The steps refer to the script they are part of. That works because they run only during
        // ctrlP, when the script is complete.
        ModalScript script({
            {named("PrintSetForm"),
             [&](QDialog* dialog) {
                 form = qobject_cast<PrintSetForm*>(dialog);
                 child<QCheckBox>(dialog, QStringLiteral("TitleCheck"))->setChecked(true);
                 // This click does not return until the opened dialog is closed, so the second
                 // step runs inside the first.
                 child<QPushButton>(dialog, QString::fromLatin1(c.button))->click();
             }},
            {c.opened,
             [&](QDialog* dialog) {
                 // The print dialog has to stay visible underneath while the other dialog is
                 // answered.
                 underIt = form && form->isVisible();
                 if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
                     fonts->setCurrentFont(QFont(QStringLiteral("IPAGothic"), 14));
                     // Read back from the dialog, as it may settle on another family when the
                     // wanted one is not installed. The saved name is compared with this one.
                     chosenFont = fonts->currentFont().family();
                 } else {
                     choosePrinterIn(dialog, QStringLiteral("qvtest"));
                 }
                 dialog->accept();
             }},
            // Back in the print dialog once the button's dialog has closed.
            {named("PrintSetForm"),
             [&](QDialog* dialog) {
                 shownPrinter =
                     child<QComboBox>(dialog, QStringLiteral("PrinterCombo"))->currentText();
                 child<QPushButton>(dialog, QStringLiteral("OKCmd"))->click();
             },
             [&] { return script.finished(0); }},
        });
        BoxRecorder boxes;
        ctrlP();
        // Three steps: the print dialog, the opened dialog and the print dialog once more.
        EXPECT_EQ(script.started(), 3u);
        EXPECT_TRUE(underIt) << "the print dialog stays open under the dialog it opened";
        for (const Box& box : boxes.boxes)
            ADD_FAILURE() << box.text.toStdString();
        EXPECT_EQ(shownPrinter, printer);
        ASSERT_EQ(status(), QStringLiteral("印刷を終了しました"));
        EXPECT_TRUE(waitForJobOf(printer, jobs + 1));
        // The output can be read for the scheduler's own queue, so its content is checked just in
        // the case that prints there. A PostScript file begins with these four characters.
        if (printer == QString::fromStdString(cups_.queue())) {
            EXPECT_EQ(cups_.printed().substr(0, 4), "%!PS");
        }
        // Filled only by the font case. OK saves the settings as well, so the chosen font is found
        // in the registry without a press on the save button.
        if (!chosenFont.isEmpty()) {
            EXPECT_EQ(readString(1, "Environment", "PrnFontName"), chosenFont);
            int32_t size = 0;
            EXPECT_TRUE(readLong(1, "Environment", "PrnFontSize", &size));
            EXPECT_EQ(size, 14);
        }
    }
}

// After the printer or font dialog that a click on its button opened, Return in the print dialog
// prints, as its OK does: the button keeps the keyboard but does not take Return from OK.
TEST_F(PrintCupsTest, AfterThePrinterOrFontDialogReturnPrints) {
    WindowManagerOnDisplay manager(window_.get());
    if (!manager.running())
        GTEST_SKIP() << "no window manager (openbox) on this machine";
    struct Case {
        const char* button;
        std::function<bool(QDialog*)> opened;
    };
    const Case cases[] = {{"PrinterCmd", isA<QPrintDialog>}, {"FontCmd", isA<QFontDialog>}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        programPrinter().setPrinterName(QStringLiteral("second"));
        writeUserLong("Environment", "PrintSetting", 0);
        const int jobs = completedJobsOf(QStringLiteral("second"));
        int openings = 0;
        QString focused;
        // Used for the expected opening and for a second one that Return might cause, so a failure
        // still comes to an end.
        auto answerOpened = [&](QDialog* dialog) {
            // Taken as it stands: the printer stays "second".
            if (++openings == 1) {
                dialog->accept();
                return;
            }
            // Opened again by Return: nothing is printed, the print dialog is left.
            dialog->reject();
            // By then the rejected dialog has closed and the print dialog is the modal one again.
            // Cancelling it lets ctrlP return, so the failure is reported.
            QTimer::singleShot(50, [] {
                if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    form->reject();
            });
        };
        ModalScript script({
            {named("PrintSetForm"),
             [&](QDialog* dialog) {
                 // Clicked with the mouse, as a user does: the button takes the keyboard.
                 QTest::mouseClick(child<QPushButton>(dialog, QString::fromLatin1(c.button)),
                                   Qt::LeftButton);
             }},
            {c.opened, answerOpened},
            {named("PrintSetForm"),
             [&](QDialog* dialog) {
                 // A key sent before the window is active again would not show where the keyboard
                 // went.
                 if (!waitUntil([&] { return dialog->isActiveWindow(); }))
                     ADD_FAILURE() << "the print dialog did not take the keyboard back";
                 QWidget* focus = QApplication::focusWidget();
                 // Kept by name for the check after the command, when the dialog and its widgets
                 // may no longer exist.
                 focused = focus ? focus->objectName() : QString();
                 QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
             },
             [&] { return script.finished(0); }},
            // Only if Return opened the button's dialog again.
            {c.opened, answerOpened},
        });
        BoxRecorder boxes;
        ctrlP();
        // The number of started steps is not checked here, as the last step is not supposed to
        // run.
        for (const Box& box : boxes.boxes)
            ADD_FAILURE() << box.text.toStdString();
        EXPECT_EQ(focused, QString::fromLatin1(c.button)) << "the button kept the keyboard";
        // A second opening would mean that the button took Return from OK.
        EXPECT_EQ(openings, 1) << "Return opened the button's dialog again";
        EXPECT_EQ(status(), QStringLiteral("印刷を終了しました"));
        EXPECT_TRUE(waitForJobOf(QStringLiteral("second"), jobs + 1));
    }
}

// The set-up in the File menu and the print dialog have to agree on the printer. Saved settings
// that name another one must not win over a set-up accepted later, and a cancelled set-up must
// change nothing.
TEST_F(PrintCupsTest, ThePrinterSetUpOfTheFileMenuChoosesThePrinterThePrintDialogShows) {
    struct Case {
        const char* what;
        bool saved;    // print settings saved before, naming the system's default
        bool accepted; // the set-up's answer
        const char* shown;
    };
    const Case cases[] = {
        {"no saved settings", false, true, "qvtest"},
        {"saved settings", true, true, "qvtest"},
        {"set-up cancelled", true, false, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        programPrinter().setPrinterName(QStringLiteral("second"));
        writeUserLong("Environment", "PrintSetting", c.saved ? 1 : 0);
        // The saved printer is a position in the list of installed printers, so it is looked up
        // here and not written as a fixed number.
        writeUserLong("Environment", "PrnIndex",
                      int32_t(installedPrinters().indexOf(QStringLiteral("second"))));
        // Armed before the menu item is triggered. It selects the other printer even when it is
        // going to cancel, so a choice that slips through would be seen.
        ModalScript setUp({
            {isA<QPrintDialog>,
             [&](QDialog* dialog) {
                 choosePrinterIn(dialog, QStringLiteral("qvtest"));
                 if (c.accepted)
                     dialog->accept();
                 else
                     dialog->reject();
             }},
        });
        // File > プリンタの設定(U)...
        QAction* item = window_->item(QStringLiteral("PrinterSetMenu"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("プリンタの設定(&U)..."));
        ASSERT_TRUE(item->isEnabled());
        // Triggers the action itself, which is what a user's choice in the menu does.
        item->trigger();
        ASSERT_EQ(setUp.started(), 1u);
        // The first script has to be done with its dialog before the second one starts to look for
        // the print dialog.
        ASSERT_TRUE(waitUntil([&] { return setUp.finished(0); }));

        const QString printer = QString::fromLatin1(c.shown);
        // Taken for the printer expected in this case, since both queues may already hold jobs
        // from the cases before.
        const int jobs = completedJobsOf(printer);
        QString shown;
        ModalScript print({
            {named("PrintSetForm"),
             [&](QDialog* dialog) {
                 // Read before OK is pressed: this is what the user sees, while the job count
                 // below shows where the print really went.
                 shown = child<QComboBox>(dialog, QStringLiteral("PrinterCombo"))->currentText();
                 child<QPushButton>(dialog, QStringLiteral("OKCmd"))->click();
             }},
        });
        ctrlP();
        EXPECT_EQ(shown, printer);
        ASSERT_EQ(status(), QStringLiteral("印刷を終了しました"));
        EXPECT_TRUE(waitForJobOf(printer, jobs + 1));
        if (printer == QString::fromStdString(cups_.queue())) {
            EXPECT_EQ(cups_.printed().substr(0, 4), "%!PS");
        }
    }
}
