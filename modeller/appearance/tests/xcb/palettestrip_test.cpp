// The palette strip of the real main window over fixture folder trees: the folder tabs and their
// captions, the listing by kind, the pages and the scroll bar in the strip's positions, the
// cached thumbnails of large scene files, and the colour files made from the scene's colours.
#include "palettefixture.h"

#include "appearance/colormakeform.h"
#include "files/folderdialogs.h"
#include "settings/enginetext.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace palettetest;

namespace {

// Adds nothing to the shared fixture; the separate name gives these tests their own suite, each
// starting with a new main window, cleared registry values and an empty temporary root.
class PaletteStripTest : public PaletteWindowTest {};

// Covers the scan from registered roots to tabs. Code unit order puts "A" (0x41) before "b"
// (0x62), and a subfolder follows its parent directly, so c1 yields A, x, b before c2 is reached.
TEST_F(PaletteStripTest, FolderTabsFollowTheRootsInCodeUnitOrderWithTheirCaptions) {
    const QString c1 = makeFolder(folder("c1"));
    makeFolder(c1 + "/b");
    makeFolder(c1 + "/A/x");
    // The quoted first field is the caption: its comma belongs to the text, and what follows the
    // closing quote is dropped, giving "エー,1". The unquoted file of c2 gives its line without the
    // line end.
    writeText(c1 + "/A/tabname.txt",
              QByteArray::fromStdString(toEngineText("\"エー,1\",rest\r\n")));
    const QString c2 = makeFolder(folder("c2"));
    writeText(c2 + "/tabname.txt", QByteArray::fromStdString(toEngineText("単独\r\n")));
    const QString c4 = makeFolder(folder("c4"));
    // This root exists and has a subfolder, but it is registered after the missing one. Its
    // absence from the captions shows that the scan stopped there.
    makeFolder(c4 + "/never");
    registerFolders(0, {c1, c2, folder("gone"), c4});
    showKind(1);
    // The missing root is one tab in capitals and ends the scan.
    EXPECT_EQ(tabCaptions(), (QStringList{"使用中", "エー,1", "x", "b", "単独", "GONE"}));
    // Folder keys count from 1 like the tabs, and the scene colours' tab takes 1, so the first
    // folder found has key 2.
    EXPECT_EQ(strip()->PaletteFolders.value(2), c1 + "/A");
    EXPECT_EQ(strip()->PaletteFolders.value(3), c1 + "/A/x");
    EXPECT_EQ(strip()->currentFolderTab(), 1);

    // A folder tab click remembers the tab for the kind; a remembered tab that is gone gives 1.
    strip()->TabStrip2->setCurrentIndex(3);
    // Index 3 of the tab bar is the fourth tab, "b", and the registry holds the number counted
    // from 1, hence 4. PaletteFolder carries a closing slash, which the PaletteFolders values
    // lack.
    int32_t remembered = 0;
    EXPECT_TRUE(readLong(1, "Palette", "DefaultPalettePos1", &remembered));
    EXPECT_EQ(remembered, 4);
    EXPECT_EQ(strip()->PaletteFolder, c1 + "/b/");
    showKind(2);
    // The slot is the kind less one, so 0 is the colours. 40 is beyond the six tabs, and it is set
    // while the textures show so that the switch back has to deal with it.
    strip()->rememberedTab[0] = 40;
    showKind(1);
    EXPECT_EQ(strip()->currentFolderTab(), 1);

    // A kind without folders has no tabs and an empty page.
    showKind(2);
    EXPECT_EQ(strip()->TabStrip2->count(), 0);
    EXPECT_TRUE(strip()->entries.empty());
    EXPECT_TRUE(strip()->Pic_SEL[1]->isVisible());
    EXPECT_FALSE(strip()->Pic_SEL[0]->isVisible());
}

// Pictures are plain BMP data under the modeller's extensions. The listing has to pick files by
// extension, order them by type and leave out notes.txt, which belongs to none of the types.
TEST_F(PaletteStripTest, ListsTheKindsFilesWithCaptionsOfTenBytes) {
    const QString parts = makeFolder(folder("parts/set"));
    writeBmp(parts + "/b.hsd", 32, 16);
    writeBmp(parts + "/c.qzm", 16, 16);
    writeBmp(parts + "/ああああああ.hsd", 16, 16);
    writeText(parts + "/a.dxf", "0\nEOF\n");
    writeText(parts + "/notes.txt", "x");
    registerFolders(2, {folder("parts")});
    showKind(3);
    ASSERT_EQ(tabCaptions(), QStringList{"set"});
    // All kinds: DXF first, then ".hsd", then ".qzm".
    EXPECT_EQ(entryNames(), (QStringList{"a.dxf", "b.hsd", "ああああああ.hsd", "c.qzm"}));
    // A DXF entry gets fixed values instead of measured ones: the file holds six bytes, yet its
    // size is 0, and its width is the full 64 of a cell.
    const PaletteEntry& dxf = strip()->entries[0];
    EXPECT_EQ(dxf.kind, -1);
    EXPECT_EQ(dxf.width, 64);
    EXPECT_EQ(dxf.size, 0);
    EXPECT_EQ(strip()->entries[1].width, 32);
    EXPECT_EQ(strip()->entries[1].kind, 0);
    EXPECT_EQ(strip()->entries[3].kind, 1);
    EXPECT_GT(strip()->entries[1].size, 0);
    // The checks below read cells 0 to 2, so a window too narrow for three cells must end the test
    // here.
    ASSERT_GE(strip()->cellsPerPage(), 3);
    EXPECT_EQ(strip()->fname[0]->text(), "a");
    EXPECT_FALSE(strip()->Img[0]->pixmap().isNull()); // the toolbar's DXF picture
    // Six characters counting two bytes each make twelve; the limit of ten leaves five. The
    // extension is not part of the caption.
    EXPECT_EQ(strip()->fname[2]->text(), "あああああ");
    // The wide picture fits the cell's width, centred in its height.
    const PaletteFit fit = strip()->cellPicture(1);
    // The 32 x 16 picture is enlarged by 2 to reach the cell width of 64, which makes it 32 high.
    EXPECT_EQ(fit.width, 64);
    EXPECT_EQ(fit.height, 32);
    EXPECT_EQ(strip()->Img[1]->geometry(), QRect(fit.left, fit.top, fit.width, fit.height));

    // TabStrip2_Click lists the folder again with the chosen type: 3 leaves the DXF files, 2 the
    // ".qzm" files and 0 lists all three types.
    strip()->CmbFileType->setCurrentIndex(3);
    strip()->TabStrip2_Click();
    EXPECT_EQ(entryNames(), QStringList{"a.dxf"});
    strip()->CmbFileType->setCurrentIndex(2);
    strip()->TabStrip2_Click();
    EXPECT_EQ(entryNames(), QStringList{"c.qzm"});

    // Selecting shows the file's name in the status text.
    strip()->CmbFileType->setCurrentIndex(0);
    strip()->TabStrip2_Click();
    strip()->Img_MouseDown(1, 1, 0, false);
    EXPECT_EQ(strip()->PaletteSelectedIndex, 1);
    EXPECT_TRUE(strip()->selectionFrame->isVisible());
    EXPECT_TRUE(strip()->CommentViewCmd->isEnabled());
    EXPECT_TRUE(strip()->shownPath.endsWith("b.hsd"));
}

TEST_F(PaletteStripTest, PagesScrollInEveryPositionAndASelectionOffThePageIsDropped) {
    const QString textures = makeFolder(folder("tex"));
    // The two-digit numbers make name order equal to number order, so entry n is always "tn" and a
    // caption tells which entry a cell shows.
    for (int i = 0; i < 40; ++i)
        writeBmp(textures + QStringLiteral("/t%1.bmp").arg(i, 2, 10, QLatin1Char('0')), 64, 64);
    registerFolders(1, {textures});
    window_->menuClick("PalettePosTypeMenu", 1);
    showKind(2);
    PaletteStrip* s = strip();
    const int columns = s->PaletteColumns;
    ASSERT_GE(columns, 4);
    EXPECT_EQ(columns, s->Picture1->width() / 64);
    EXPECT_EQ(s->PaletteRowsPerPage, 1);
    EXPECT_EQ(s->cellsPerPage(), columns);
    // The maximum is the last row's index, with the row count rounded up. With 12 columns, 40
    // files need (40 + 11) / 12 = 4 rows, so the maximum is 3.
    EXPECT_EQ(s->VScroll1->maximum(), (40 + columns - 1) / columns - 1);
    EXPECT_EQ(s->VScroll1->pageStep(), 1);

    // The strip's page is one row: a selection one row further on leaves it.
    s->VScroll1->setValue(1);
    // The bar counts rows while the top index counts entries. With 12 columns, value 1 puts entry
    // 12 in cell 0, and cell 2 selects entry 14; back at value 0 the page ends at entry 11, so
    // that selection is dropped.
    EXPECT_EQ(s->PaletteTopIndex, columns);
    EXPECT_EQ(s->fname[0]->text(), QStringLiteral("t%1").arg(columns, 2, 10, QLatin1Char('0')));
    s->Img_MouseDown(2, 1, 0, false);
    EXPECT_EQ(s->PaletteSelectedIndex, columns + 2);
    s->VScroll1->setValue(0);
    EXPECT_EQ(s->PaletteSelectedIndex, -1);
    EXPECT_FALSE(s->selectionFrame->isVisible());
    s->Img_MouseDown(1, 1, 0, false);
    s->VScroll1->setValue(0);
    EXPECT_EQ(s->PaletteSelectedIndex, 1);

    // Left of the areas: one column, several rows, written to the registry at once.
    window_->menuClick("PalettePosTypeMenu", 2);
    int32_t position = 0;
    EXPECT_TRUE(readLong(1, "Environment", "PalettePosition", &position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(window_->itemChecked("PalettePosTypeMenu", 2));
    EXPECT_EQ(s->Picture1->x(), 0);
    EXPECT_EQ(s->PaletteColumns, 1);
    EXPECT_GT(s->PaletteRowsPerPage, 1);
    EXPECT_EQ(s->cellsPerPage(), s->PaletteRowsPerPage);
    // With one column each file is a row, so the maximum is 40 - 1 = 39, and a page step now moves
    // by all the rows shown.
    EXPECT_EQ(s->VScroll1->maximum(), 39);
    EXPECT_EQ(s->VScroll1->pageStep(), s->PaletteRowsPerPage);
    EXPECT_TRUE(s->Img[s->PaletteRowsPerPage - 1]->isVisible());
    EXPECT_FALSE(s->Img[s->PaletteRowsPerPage]->isVisible());

    window_->menuClick("PalettePosTypeMenu", 3);
    EXPECT_EQ(s->Picture1->x() + s->Picture1->width() + s->VScroll1->width(),
              window_->centralWidget()->width());
    window_->menuClick("PalettePosTypeMenu", 0);
    EXPECT_FALSE(s->Picture1->isVisible());
    EXPECT_FALSE(s->Pic_SEL[1]->isVisible());
}

TEST_F(PaletteStripTest, LargeSceneFilesShowTheirThumbnailFromACacheUnderTheTemporaryFolder) {
    // The cache mirrors the file's whole path below the temporary folder, so files of the same
    // name in different folders keep separate thumbnails.
    EXPECT_EQ(paletteThumbnailCachePath("/run/t", "/mnt/d/lib/chair1.qzm"),
              "/run/t/mnt/d/lib/chair1.BMP");
    const QString parts = makeFolder(folder("big"));
    // Pads a small blue BMP with zeros to one byte over 100 x 1024. The picture still reads, as
    // the padding lies behind its pixels. The file is closed before its size is checked, since
    // buffered bytes would not count yet.
    auto large = [&](const QString& name) {
        const QString path = writeBmp(parts + "/" + name, 16, 16, Qt::blue);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(int(102401 - file.size()), '\0'));
        file.close();
        EXPECT_EQ(QFileInfo(path).size(), 102401);
        return path;
    };
    const QString qzm = large("chair.qzm");
    const QString hsd = large("table.hsd");
    const QString small = writeBmp(parts + "/stool.qzm", 16, 16);
    registerFolders(2, {parts});
    showKind(3);
    ASSERT_EQ(entryNames(), (QStringList{"table.hsd", "chair.qzm", "stool.qzm"}));
    // Of the three files only the large ".qzm" one gets a cache file: the ".hsd" file is as large
    // but has the other extension, and stool.qzm is small. The entry then reports the cache file's
    // size.
    const QString cache = paletteThumbnailCachePath(TempFolder, qzm);
    EXPECT_EQ(cache, TempFolder + parts + "/chair.BMP");
    EXPECT_TRUE(QFileInfo::exists(cache));
    EXPECT_EQ(QFileInfo(cache).size(), strip()->entries[1].size);
    EXPECT_FALSE(QFileInfo::exists(paletteThumbnailCachePath(TempFolder, hsd)));
    EXPECT_FALSE(QFileInfo::exists(paletteThumbnailCachePath(TempFolder, small)));
    // The large files were filled with pure blue (255), the small one with the fixture's default
    // colour, whose blue is 30. The limit of 200 therefore shows that each cell holds its own
    // file's picture.
    for (int k = 0; k < 3; ++k) {
        ASSERT_FALSE(strip()->Img[k]->pixmap().isNull()) << k;
        EXPECT_EQ(strip()->Img[k]->pixmap().toImage().pixelColor(8, 8).blue() > 200, k < 2) << k;
    }
}

TEST_F(PaletteStripTest, SceneColoursBecomeColourFilesWithSafeNames) {
    // The last name is split in two literals because a hex escape takes every hex digit that
    // follows: "\x01d" would be the single character 0x1d.
    const char* const names[] = {"赤", "a/b", "..",
                                 "c\x01"
                                 "d"};
    for (const char* name : names) {
        const int32_t index = Qvi_CreateColor();
        ASSERT_GE(index, 0);
        ColorRecord record{};
        record.object[0] = 0.8f;
        record.opacity = 1;
        EngineString engineName(QString::fromUtf8(name));
        ASSERT_EQ(Qvi_SetColor(index, &record, engineName.ref()), 0);
    }
    // The colours were made by engine calls, so the list is emptied and loaded again before the
    // strip shows them.
    ColorList.clear();
    Col_LoadColorList();
    showKind(1);
    ASSERT_EQ(strip()->currentFolderTab(), 1);
    EXPECT_TRUE(window_->itemEnabled("SaveUsingColorsMenu"));
    const QString target = makeFolder(folder("out/colours"));
    // Set up before the menu click, because the folder dialog is modal and the click returns only
    // after the dialog has been answered.
    whenModal<DirSelectForm>([&](DirSelectForm* form) {
        form->changeFolder(target);
        form->findChild<QPushButton*>("OKCmd")->click();
    });
    BoxRecorder boxes;
    window_->menuClick("SaveUsingColorsMenu");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(".."));
    const QStringList written = QDir(target).entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(written.contains("赤.qzc")) << written.join(",").toStdString();
    EXPECT_TRUE(written.contains("a_b.qzc"));
    EXPECT_TRUE(written.contains("c_d.qzc"));
    // A name without a usable stem is reported in the box and skipped; it must not become a file
    // with only an extension. The check of the parent folder shows that no name led out of the
    // target.
    EXPECT_FALSE(written.contains(".qzc"));
    EXPECT_EQ(QDir(folder("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"colours"});
    ColorRecord record{};
    QString stored;
    // Only the file name is altered. The colour's own name is stored inside the file, so "a/b"
    // comes back unchanged when it is read.
    ASSERT_TRUE(Col_ReadColorFile(target + "/a_b.qzc", record, stored));
    EXPECT_EQ(stored, "a/b");
    EXPECT_FLOAT_EQ(record.object[0], 0.8f);
    EXPECT_EQ(safeColorFileStem("."), QString());
    EXPECT_EQ(safeColorFileStem(" "), QString());
    EXPECT_EQ(safeColorFileStem("x\\y"), "x_y");

    // Only the scene colours' tab offers the command.
    showKind(2);
    EXPECT_FALSE(window_->itemEnabled("SaveUsingColorsMenu"));
}

} // namespace

// Closing the colour file editor shows the palette page again as the folder now holds it.
TEST_F(PaletteStripTest, ClosingTheColourFileEditorRefreshesThePalettePage) {
    const QString colours = makeFolder(folder("colours/set"));
    writeBmp(colours + "/a.qzc", 16, 16);
    registerFolders(0, {folder("colours")});
    showKind(1);
    // The tab is looked up by caption because the scene colours' tab stands before the folder
    // tabs.
    const int set = int(tabCaptions().indexOf(QStringLiteral("set")));
    ASSERT_GE(set, 0) << tabCaptions().join(u',').toStdString();
    strip()->TabStrip2->setCurrentIndex(set);
    strip()->TabStrip2_Click();
    ASSERT_EQ(entryNames(), QStringList{"a.qzc"});
    // OpeningFile is static and outlives any one editor, so a path left in it would carry over
    // into this one.
    Col_MakeForm::OpeningFile.clear();
    Col_MakeForm editor(window_.get());
    editor.show();
    ASSERT_TRUE(waitUntil([&] { return editor.isVisible(); }));
    // A file the editor's saves put into the shown folder.
    writeBmp(colours + "/b.qzc", 16, 16);
    // b.qzc was written after the page had been listed, so it can appear only if closing the
    // editor reads the folder again. Cancel is enough for that.
    editor.cancelCmd->click();
    EXPECT_EQ(strip()->PaletteKind, 1);
    EXPECT_EQ(entryNames(), (QStringList{"a.qzc", "b.qzc"}));
}
