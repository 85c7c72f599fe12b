// The palette strip: folder tabs from the registered palette folders, the listing and the pages
// of thumbnails, selection, scrolling, the strip's position, the option panels and the colour
// commands. The drags and drops are in palettedrop.cpp.
#include "palettestrip.h"

#include "files/filedialogs.h"
#include "files/filehelpers.h"
#include "files/folderdialogs.h"

#include "appearance/appearancehost.h"
#include "appearance/colormainform.h"
#include "appearance/colormodule.h"
#include "appearance/colorsample.h"
#include "appearance/palettefileform.h"
#include "appearance/palettefolders.h"
#include "appearance/palettemdlform.h"
#include "appearance/palettenameform.h"
#include "appearance/palettetexform.h"
#include "common/autosave.h"
#include "common/baricons.h"
#include "common/commandhelp.h"
#include "common/commonhost.h"
#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/palettedefaults.h"
#include "common/recentfiles.h"
#include "common/statuspanels.h"
#include "common/tooltipform.h"
#include "files/fileshost.h"
#include "settings/enginetext.h"
#include "settings/qvregistclass.h"
#include "settings/regsettings.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Side in pixels of the square a thumbnail is fitted into.
constexpr int kCell = 64;
// Upper limit of cells on a page; the picture labels, caption labels and stored rectangles are
// indexed below it.
constexpr int kCells = 32;
// Above this size a ".qzm" file's thumbnail is read from a cached copy.
constexpr qint64 kLargeSceneFile = 102400;
constexpr int kKindTabsHeight = 110;

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double value) {
    return int(std::nearbyint(value));
}

// Returned by reference so that the constructor and destructor can set it; the free Mai_UpdateTab
// reaches the strip through it.
PaletteStrip*& currentStrip() {
    static PaletteStrip* strip = nullptr;
    return strip;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& rows) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(rows);
    combo->setFixedHeight(19);
    return combo;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int index) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A negative index marks a button that stands alone and gets no Index property.
    if (index >= 0)
        button->setProperty("Index", index);
    button->setFixedHeight(19);
    return button;
}

// The kind tabs' own pictures: a colour ball, a checkered image, a box.
QIcon kindIcon(int kind) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Kinds count from 1 here, as in PaletteKind, while the tab positions count from 0.
    if (kind == 1) {
        QRadialGradient ball(9, 9, 12);
        ball.setColorAt(0, QColor(255, 230, 230));
        ball.setColorAt(1, QColor(200, 30, 40));
        p.setBrush(ball);
        p.setPen(QColor(90, 10, 20));
        p.drawEllipse(2, 2, 20, 20);
    } else if (kind == 2) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.fillRect(2 + x * 5, 2 + y * 5, 5, 5,
                           (x + y) % 2 ? QColor(40, 120, 200) : QColor(240, 240, 160));
        p.setPen(Qt::black);
        p.drawRect(2, 2, 20, 20);
    } else {
        p.setPen(QColor(40, 40, 40));
        p.setBrush(QColor(170, 200, 170));
        const QPointF front[] = {{3, 9}, {15, 9}, {15, 21}, {3, 21}};
        const QPointF top[] = {{3, 9}, {9, 3}, {21, 3}, {15, 9}};
        const QPointF side[] = {{15, 9}, {21, 3}, {21, 15}, {15, 21}};
        p.drawPolygon(front, 4);
        p.setBrush(QColor(210, 230, 210));
        p.drawPolygon(top, 4);
        p.setBrush(QColor(120, 160, 120));
        p.drawPolygon(side, 4);
    }
    return QIcon(pixmap);
}

// The leading bitmap of a file (its first bfSize bytes).
QImage leadingPicture(const QString& path, int32_t size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Stopping after size bytes keeps data that follows the bitmap away from the decoder. A size
    // of 0 or less reads the whole file, and a file that cannot be opened gives a null image,
    // which leaves the cell without a picture.
    return QImage::fromData(file.read(size > 0 ? size : file.size()), "BMP");
}

} // namespace

// ---- Free helpers ----------------------------------------------------------------------------

QString paletteThumbnailCachePath(const QString& tempFolder, const QString& filePath) {
    // The whole source folder is repeated below the temporary one, so equal names in different
    // folders stay apart: "/tmp/q" and "/pal/a/box.qzm" give "/tmp/q/pal/a/box.BMP". The last four
    // characters of the name are taken as its extension.
    const QFileInfo info(filePath);
    QString folder = QDir::cleanPath(info.absolutePath());
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    // A file directly below "/" adds no folder part; keeping the "/" would double the separator.
    if (folder == QStringLiteral("/"))
        folder.clear();
    const QString name = info.fileName();
    return tempFolder + folder + QLatin1Char('/') +
           name.left(std::max<qsizetype>(0, name.size() - 4)) + QStringLiteral(".BMP");
}

QString safeColorFileStem(const QString& colourName) {
    // Separators and control characters become underscores, so "a/b" gives "a_b" and cannot lead
    // into another folder. A blank name, "." and ".." give an empty string, which the caller must
    // treat as a refusal.
    QString stem;
    for (const QChar c : colourName)
        stem += (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                 c.category() == QChar::Other_Control || c.unicode() < 0x20)
                    ? QLatin1Char('_')
                    : c;
    if (stem.trimmed().isEmpty() || stem == QStringLiteral(".") || stem == QStringLiteral(".."))
        return {};
    return stem;
}

QString paletteCaption(const QString& text) {
    // The limit is 10 bytes in the engine's encoding, not 10 characters. With two-byte characters
    // five fit; "abc" followed by four of them is cut after the third, at 9 bytes, because the
    // fourth would make 11.
    QString caption;
    std::size_t bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is measured and added as one piece, so the cut cannot split it. The
        // index is moved past its second half at the end of the round.
        const int step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, step);
        const std::size_t width = toEngineText(piece).size();
        if (bytes + width > 10)
            break;
        bytes += width;
        caption += piece;
        i += step - 1;
    }
    return caption;
}

namespace {

// Adds the folders below `folder` at every depth; false when one cannot be listed.
bool collectFolders(const std::filesystem::path& folder, QStringList& out) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return false;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        std::error_code typeError;
        // Links to folders are not entered, since one that points back up the tree would make the
        // recursion endless. An entry whose type cannot be read is passed over without failing the
        // scan.
        if (!it->is_directory(typeError) || it->is_symlink(typeError))
            continue;
        out << QString::fromStdString(it->path().string());
        if (!collectFolders(it->path(), out))
            return false;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops and the error
    // shows up here.
    return !error;
}

} // namespace

bool paletteSubFolders(const QString& root, QStringList& folders) {
    // The list is emptied before any test, so a false answer for a missing root leaves it empty.
    // When the scan fails further down, the folders found up to then remain in it.
    folders.clear();
    QString base = root;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!QFileInfo(base).isDir())
        return false;
    const bool ok = collectFolders(std::filesystem::path(base.toStdString()), folders);
    // Code-unit order of the full paths, as the inserting sort keeps them.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        // Comparing code units puts "Z" before "a" whatever the locale, and a folder before the
        // folders inside it, because its path is the shorter prefix.
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    return ok;
}

QString paletteTabCaption(const QString& folder) {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The caption file wins; without one, or with an empty first field, the tab shows the folder's
    // own name.
    const QString caption = GetTabName(path);
    return caption.isEmpty() ? QFileInfo(path).fileName() : caption;
}

void Mai_UpdateTab() {
    if (PaletteStrip* strip = currentStrip())
        strip->Mai_UpdateTab();
}

// ---- The strip ---------------------------------------------------------------------------------

PaletteStrip::PaletteStrip(CommonHost* window, AppearanceHost* host, QTabBar* kinds,
                           QTabBar* folders, QWidget* picture, QScrollBar* scroll,
                           const std::array<QWidget*, 3>& panels)
    : QObject(window->hostWidget()), TabStrip1(kinds), TabStrip2(folders), Picture1(picture),
      VScroll1(scroll), Pic_SEL(panels), window_(window), host_(host) {
    setObjectName(QStringLiteral("PaletteStrip"));
    currentStrip() = this;
    TabStrip1->setFixedHeight(kKindTabsHeight);
    const char* const tips[3] = {"色", "テクスチャ", "パーツ"};
    for (int i = 0; i < 3; ++i) {
        TabStrip1->setTabIcon(i, kindIcon(i + 1));
        TabStrip1->setTabToolTip(i, QString::fromUtf8(tips[i]));
    }
    // Three icon tabs side by side in the strip's corner.
    TabStrip1->setIconSize(QSize(20, 20));
    TabStrip1->setExpanding(false);
    TabStrip1->setUsesScrollButtons(false);
    TabStrip1->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: 28px; height: 26px; padding: 0px; }"));
    TabStrip1->setMouseTracking(true);
    // The filter on the drawing surfaces is what brings palette drags and drops over the views to
    // eventFilter. A view without a surface is skipped.
    for (int view = 0; view < 4; ++view)
        if (QObject* surface = host_->viewSurface(view))
            surface->installEventFilter(this);
    TabStrip1->installEventFilter(this);
    TabStrip2->installEventFilter(this);
    TabStrip2->setAcceptDrops(true);
    TabStrip2->setUsesScrollButtons(true);
    Picture1->setAutoFillBackground(true);
    Picture1->installEventFilter(this);
    selectionFrame = new QWidget(Picture1);
    selectionFrame->setObjectName(QStringLiteral("SelectionFrame"));
    // The frame lies above the pictures; letting the mouse through keeps a press on a selected
    // cell reaching its picture label.
    selectionFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    selectionFrame->setStyleSheet(
        QStringLiteral("border: 2px solid red; background: transparent;"));
    selectionFrame->hide();
    for (int k = 0; k < kCells; ++k) {
        Img[k] = new QLabel(Picture1);
        Img[k]->setObjectName(QStringLiteral("Img"));
        Img[k]->setProperty("Index", k);
        // The label gets the fitted rectangle as its size and stretches the picture into it, so
        // DispImage need not scale the image.
        Img[k]->setScaledContents(true);
        Img[k]->installEventFilter(this);
        Img[k]->hide();
        fname[k] = new QLabel(Picture1);
        fname[k]->setObjectName(QStringLiteral("fname"));
        fname[k]->setProperty("Index", k);
        fname[k]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        fname[k]->hide();
    }
    // The caption height enters both the number of rows on a page and the cell positions, so it
    // must be known before the first layout.
    lastLabelHeight = fname[0]->fontMetrics().height();
    ColPicture = new QWidget(Picture1);
    ColPicture->setObjectName(QStringLiteral("ColPicture"));
    ColPicture->setFixedSize(kCell, kCell);
    ColPicture->hide();
    buildPanels();
    // The remembered tabs and the DXF options as the registry gave them at start-up.
    const PaletteDefaults& d = host_->paletteStartValues();
    for (int i = 0; i < 3; ++i)
        rememberedTab[i] = d.position[i];
    Pal_Dxf_face = int16_t(d.dxfFace);
    Pal_Dxf_poly = int16_t(d.dxfPoly);
    Pal_Dxf_mesh = int16_t(d.dxfMesh);
    Pal_Dxf_unit = int16_t(std::clamp<int32_t>(d.dxfUnit, 0, 3));

    // Tab changes before the host is ready are ignored; startUp makes the first load if none has
    // happened by then.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) {
        if (host_->paletteReady())
            TabStrip1_Click();
    });
    // clicking_ is set while the code changes the tabs itself. Adding and removing tabs emits
    // currentChanged as well, and without the flag these signals would start listings in the
    // middle of a rebuild.
    connect(TabStrip2, &QTabBar::currentChanged, this, [this](int) {
        if (!clicking_)
            TabStrip2_Click();
    });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { VScroll1_Change(v); });
    window_->setMenuHandler(QStringLiteral("PalettePosTypeMenu"),
                            [this](int index) { PalettePosTypeMenu_Click(index); });
    window_->setMenuHandler(QStringLiteral("ColorEditMenu"),
                            [this](int) { ColorEditMenu_Click(); });
    window_->setMenuHandler(QStringLiteral("SaveUsingColorsMenu"),
                            [this](int) { Mai_SaveUsingColors(); });
}

PaletteStrip::~PaletteStrip() {
    // The pointer is cleared only if it is still this strip, so a strip created later stays
    // registered.
    if (currentStrip() == this)
        currentStrip() = nullptr;
}

void PaletteStrip::buildPanels() {
    const PaletteDefaults& d = host_->paletteStartValues();
    auto column = [](QWidget* panel) {
        panel->setFixedSize(92, 80);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        QFont small = panel->font();
        // The panel font is 0.8 of the usual size but at least 6 points: 10 becomes 8, while 7
        // becomes 6 instead of 5.6.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
        panel->setFont(small);
        return layout;
    };
    QVBoxLayout* colours = column(Pic_SEL[0]);
    CmbColObject = makeCombo(Pic_SEL[0], "CmbColObject", {"全体", "要素", "形状"});
    colours->addWidget(CmbColObject);
    const char* const colourCaptions[3] = {"色追加...", "色編集...", "色削除..."};
    for (int i = 0; i < 3; ++i) {
        CmdColMak[i] = makeButton(Pic_SEL[0], "CmdColMak", QString::fromUtf8(colourCaptions[i]), i);
        colours->addWidget(CmdColMak[i]);
        connect(CmdColMak[i], &QPushButton::clicked, this, [this, i] { CmdColMak_Click(i); });
    }
    colours->addStretch();

    QVBoxLayout* textures = column(Pic_SEL[1]);
    CmbObjectLv = makeCombo(Pic_SEL[1], "CmbObjectLv", {"全体", "要素", "形状", "面"});
    CmbMethod =
        makeCombo(Pic_SEL[1], "CmbMethod", {"平行投影", "円筒", "球", "直方体", "入れ替え"});
    CmbDirection = makeCombo(Pic_SEL[1], "CmbDirection", {"Ｚ軸", "Ｙ軸", "Ｘ軸"});
    CmdPathSet = makeButton(Pic_SEL[1], "CmdPathSet", QStringLiteral("その他設定"), 1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CmbObjectLv, CmbMethod, CmbDirection, CmdPathSet})
        textures->addWidget(w);
    textures->addStretch();

    QVBoxLayout* parts = column(Pic_SEL[2]);
    CmbFileType = makeCombo(
        Pic_SEL[2], "CmbFileType",
        {"All(*.HSD,*.QZM,*DXF)", "Marlowen(*.HSD)", "Tolvane(*.QZM)", "3次元 DXF(*.DXF)"});
    CommentViewCmd = makeButton(Pic_SEL[2], "CommentViewCmd", QStringLiteral("コメント表示"), -1);
    Set_MdlCmd = makeButton(Pic_SEL[2], "Set_MdlCmd", QStringLiteral("その他設定"), -1);
    for (QWidget* w : std::initializer_list<QWidget*>{CmbFileType, CommentViewCmd, Set_MdlCmd})
        parts->addWidget(w);
    parts->addStretch();

    // A stored value with no matching row falls back to the first row.
    auto pick = [](QComboBox* combo, int32_t value) {
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : 0);
    };
    // The stored choices are set before keep connects the boxes, so restoring them does not write
    // to the start values.
    pick(CmbColObject, d.colourTarget);
    pick(CmbObjectLv, d.textureTarget);
    pick(CmbDirection, d.textureAxis);
    pick(CmbMethod, d.textureMethod);
    pick(CmbFileType, d.partsFileKind);
    // The axis applies to the first three methods. CmbMethod_Click holds the same rule, but it
    // runs on a user's choice and not on the setCurrentIndex above, so the state is set here once.
    CmbDirection->setEnabled(CmbMethod->currentIndex() < 3);

    // The choices go back to the registry with the other palette values at shut-down.
    auto keep = [this](QComboBox* combo, int32_t PaletteDefaults::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, field](int index) { host_->paletteStartValues().*field = index; });
    };
    keep(CmbColObject, &PaletteDefaults::colourTarget);
    keep(CmbObjectLv, &PaletteDefaults::textureTarget);
    keep(CmbDirection, &PaletteDefaults::textureAxis);
    keep(CmbMethod, &PaletteDefaults::textureMethod);
    keep(CmbFileType, &PaletteDefaults::partsFileKind);
    connect(CmbMethod, &QComboBox::activated, this, [this](int) { CmbMethod_Click(); });
    connect(CmdPathSet, &QPushButton::clicked, this, [this] { CmdPathSet_Click(); });
    connect(Set_MdlCmd, &QPushButton::clicked, this, [this] { Set_MdlCmd_Click(); });
    connect(CommentViewCmd, &QPushButton::clicked, this, [this] { CommentViewCmd_Click(); });
}

bool PaletteStrip::strip() const {
    // Positions 1 to 3 are those in which the strip takes part in the layout; for any other value
    // the option panels stay hidden and TabStrip2_Click does nothing.
    const int16_t position = filesHost()->palettePosition();
    return position >= 1 && position <= 3;
}

int PaletteStrip::folderTabCount() const {
    return TabStrip2->count();
}

int PaletteStrip::currentFolderTab() const {
    // Tabs count from 1, with 0 for none. The number indexes PaletteFolders directly, because its
    // entry 0 is a filler.
    return TabStrip2->count() > 0 ? TabStrip2->currentIndex() + 1 : 0;
}

void PaletteStrip::startUp() {
    for (int i = 0; i < 4; ++i)
        window_->setItemChecked("PalettePosTypeMenu", i, i == filesHost()->palettePosition());
    if (!loaded_)
        TabStrip1_Click();
}

void PaletteStrip::layoutChanged() {
    if (!Picture1)
        return;
    // A picture area 200 wide and 300 high with captions of 12 gives 3 columns and 300 / 76 = 3
    // rows, so 9 cells on a page and 3 rows per page. Position 1 always has a single row.
    PaletteColumns = Picture1->width() / kCell;
    PaletteRowsPerPage =
        filesHost()->palettePosition() == 1 ? 1 : cellsPerPage() / std::max(1, PaletteColumns);
    Mai_ShowPaletteOptions();
    // Before the first load the sizes are just recorded, since there is no listing to place yet.
    if (!loaded_)
        return;
    ScrollSet();
    DispImage();
}

int PaletteStrip::cellsPerPage() const {
    const int W = Picture1->width(), H = Picture1->height();
    // The cap keeps cell numbers inside the label and rectangle arrays, however large the area
    // becomes.
    return std::min(kCells, (W / kCell) * (H / (kCell + lastLabelHeight)));
}

void PaletteStrip::Mai_ShowPaletteOptions() {
    // All panels are hidden first, so a change of kind or position cannot leave two of them
    // showing.
    for (QWidget* panel : Pic_SEL)
        panel->hide();
    if (!strip() || PaletteKind < 1 || PaletteKind > 3)
        return;
    QWidget* panel = Pic_SEL[PaletteKind - 1];
    panel->show();
    panel->raise();
    // The kind tabs go below the panel in the stacking order so that they do not cover its
    // controls.
    TabStrip1->stackUnder(panel);
}

// ---- Folder tabs
// ---------------------------------------------------------------------------------

void PaletteStrip::addFolderTab(const QString& folder, const QString& caption) {
    // The folder list and the tabs must grow together: tab n, counted from 1, belongs to
    // PaletteFolders[n].
    PaletteFolders << folder;
    TabStrip2->addTab(caption);
    TabStrip2->setTabToolTip(TabStrip2->count() - 1, folder);
}

void PaletteStrip::PaletteLoad() {
    const int kind = PaletteKind - 1;
    // A first run takes the machine root's first folder of the kind.
    copyMachinePaletteFolder(kind);
    const QStringList roots = readPaletteFolders(kind);
    // Tab signals are ignored until the rebuild is done; the caller then selects a tab and loads
    // it once.
    clicking_ = true;
    while (TabStrip2->count() > 0)
        TabStrip2->removeTab(0);
    // Entry 0 is the filler that makes list positions equal to tab numbers. The scene colour tab
    // also gets an empty folder, which makes Mai_TabEdit leave it alone.
    PaletteFolders = QStringList{QString()};
    if (PaletteKind == 1)
        addFolderTab(QString(), QStringLiteral("使用中"));
    for (const QString& root : roots) {
        QStringList group;
        if (!paletteSubFolders(root, group)) {
            // A root that cannot be read ends the scan as one tab of its name in capitals.
            QString path = root;
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            addFolderTab(path, QFileInfo(path).fileName().toUpper());
            break;
        }
        // A root without subfolders is a tab itself. As soon as it has some, these become the tabs
        // and files lying directly in the root are not listed.
        if (group.isEmpty()) {
            addFolderTab(root, paletteTabCaption(root));
            continue;
        }
        for (const QString& folder : group)
            addFolderTab(folder, paletteTabCaption(folder));
    }
    clicking_ = false;
}

void PaletteStrip::TabStrip1_Click() {
    // The tab of the old kind must be noted before PaletteKind changes, because PaletteLoad
    // removes the tabs it is read from.
    const int previous = PaletteKind;
    if (loaded_ && previous >= 1 && previous <= 3 && currentFolderTab() > 0)
        rememberedTab[previous - 1] = currentFolderTab();
    PaletteKind = int16_t(TabStrip1->currentIndex() + 1);
    loaded_ = true;
    Qvb_AutoSaveScene();
    Mai_ShowPaletteOptions();
    PaletteLoad();
    // A remembered tab can lie beyond the end when folders have gone since; the first tab is shown
    // then.
    int tab = rememberedTab[PaletteKind - 1];
    if (tab <= 0 || tab > folderTabCount())
        tab = 1;
    // TabStrip2_Click returns at once without tabs, so the old entries are cleared and the empty
    // page drawn here.
    if (folderTabCount() == 0) {
        entries.clear();
        PaletteTopIndex = 0;
        PaletteSelectedIndex = -1;
        ScrollSet();
        DispImage();
    } else {
        // Choosing the tab that is already current emits no signal. Setting it silently and then
        // calling the handler gives exactly one load in either case.
        clicking_ = true;
        TabStrip2->setCurrentIndex(tab - 1);
        clicking_ = false;
        TabStrip2_Click();
    }
    setSaveColorsEnabled();
}

void PaletteStrip::setSaveColorsEnabled() {
    // The command walks entries as scene colours, so it may run only while the first tab of the
    // colour palette is the one listed.
    window_->setItemEnabled("SaveUsingColorsMenu", -1,
                            PaletteKind == 1 && currentFolderTab() == 1 && strip());
}

void PaletteStrip::reloadShownTab() {
    // Refills entries for the tab in front but draws nothing; callers that need the page follow
    // with ScrollSet and DispImage.
    const int tab = currentFolderTab();
    if (PaletteKind == 1 && tab == 1) {
        Mai_SetSceneColorCells();
    } else {
        PaletteFolder = PaletteFolders.value(tab);
        // The trailing separator is a rule of PaletteFolder: file names are appended to it
        // directly everywhere else.
        if (!PaletteFolder.isEmpty() && !PaletteFolder.endsWith(QLatin1Char('/')))
            PaletteFolder += QLatin1Char('/');
        SearchFile();
    }
    // Both ways of loading drop the selection, so the buttons that need a selected item go off
    // with it.
    if (PaletteKind == 1) {
        CmdColMak[1]->setEnabled(false);
        CmdColMak[2]->setEnabled(false);
    } else if (PaletteKind == 3) {
        CommentViewCmd->setEnabled(false);
    }
    setSaveColorsEnabled();
}

void PaletteStrip::reloadSceneColours() {
    // Does nothing unless the scene colours are on show. A file folder keeps its scroll position
    // and selection.
    if (PaletteKind != 1 || currentFolderTab() != 1 || !strip())
        return;
    reloadShownTab();
    ScrollSet();
    DispImage();
}

void PaletteStrip::TabStrip2_Click() {
    if (folderTabCount() == 0 || !strip())
        return;
    // With this at 0 a scroll change moves the top index without drawing, so the page is drawn
    // once, by the call below.
    PaletteScrollActive = 0;
    Qvb_AutoSaveScene();
    reloadShownTab();
    ScrollSet();
    DispImage();
    PaletteScrollActive = 1;
    RegKeyHandle palette("Palette");
    // Each kind has its own value: the texture palette is kind 2 and writes DefaultPalettePos2.
    // The tab number goes to the registry, to rememberedTab and to the start values, and the three
    // must agree.
    const QByteArray name = "DefaultPalettePos" + QByteArray::number(PaletteKind);
    EngineString valueName{std::string_view(name.constData())};
    Qvi_RegSetValueLong(palette.handle(), valueName.ref(), currentFolderTab());
    rememberedTab[PaletteKind - 1] = currentFolderTab();
    host_->paletteStartValues().position[PaletteKind - 1] = currentFolderTab();
}

// ---- Listing
// ---------------------------------------------------------------------------------------

void PaletteStrip::SearchFile() {
    entries.clear();
    entries.reserve(10);
    // The old positions mean nothing in a new listing, so scrolling and selection are reset even
    // when there is no folder to list.
    PaletteTopIndex = 0;
    PaletteSelectedIndex = -1;
    if (PaletteFolder.isEmpty())
        return;
    struct Pass {
        const char* extension;
        int16_t kind;
    };
    // The kind number of a pass decides later how an entry is drawn: -2 is a colour file, -1 a DXF
    // file, 0 an hsd file, 1 a qzm file and 2 a bitmap. The unfiltered parts list comes in three
    // blocks, dxf, hsd, qzm, with the names sorted within each block.
    std::vector<Pass> passes;
    if (PaletteKind == 1)
        passes = {{"qzc", -2}};
    else if (PaletteKind == 2)
        passes = {{"bmp", 2}};
    else if (CmbFileType->currentIndex() == 1)
        passes = {{"hsd", 0}};
    else if (CmbFileType->currentIndex() == 2)
        passes = {{"qzm", 1}};
    else if (CmbFileType->currentIndex() == 3)
        passes = {{"dxf", -1}};
    else
        passes = {{"dxf", -1}, {"hsd", 0}, {"qzm", 1}};
    const QDir dir(PaletteFolder);
    for (const Pass& pass : passes) {
        // QDir name filters ignore case by default, so BOX.QZM is found as well as box.qzm.
        const QStringList names = dir.entryList(
            {QStringLiteral("*.") + QString::fromLatin1(pass.extension)}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            PaletteEntry entry;
            entry.name = name;
            entry.kind = pass.kind;
            // DXF entries are shown with a fixed icon and get a full square. The others take the
            // picture's dimensions from the file, and also the byte size that later limits how
            // much is read and is passed along when the comment is read.
            if (pass.kind == -1) {
                entry.width = entry.height = kCell;
            } else {
                EngineString path(PaletteFolder + name);
                Qvi_GetBmpSize(path.ref(), &entry.width, &entry.height, &entry.bitCount,
                               &entry.size);
            }
            entries.push_back(entry);
        }
    }
}

void PaletteStrip::Mai_SetSceneColorCells() {
    ColPicture->setFixedSize(kCell, kCell);
    // The colour list is loaded when it is empty; otherwise the one in memory is used as it
    // stands.
    if (ColorCount == 0)
        Col_LoadColorList();
    entries.clear();
    // ColorCount and the length of ColorList are separate values, so the loop stops at the smaller
    // one.
    for (int32_t i = 0; i < ColorCount && i < int32_t(ColorList.size()); ++i) {
        const ColorListEntry& colour = ColorList[std::size_t(i)];
        PaletteEntry entry;
        entry.name = colour.name;
        entry.width = entry.height = kCell;
        // For scene colours size carries the colour number, negated: colour 7 is stored as -7.
        // DispImage and Mai_SaveUsingColors negate it again before asking the engine.
        entry.size = -colour.index;
        entry.kind = 0;
        entries.push_back(entry);
    }
    // Scene colours are not files, so no folder may remain that would be joined to their names.
    PaletteFolder.clear();
    PaletteTopIndex = 0;
    PaletteSelectedIndex = -1;
}

// ---- Pages
// -------------------------------------------------------------------------------------------

PaletteFit PaletteStrip::fitOf(int e) const {
    // The rectangle is relative to the cell's own square; DispImage adds the cell position and the
    // caption height.
    const PaletteEntry& entry = entries[std::size_t(e)];
    const FittedImage f = CalcImgSize(entry.width, entry.height, kCell, kCell);
    return {f.left, f.top, f.width, f.height};
}

PaletteFit PaletteStrip::cellPicture(int cell) const {
    // A cell number outside the arrays gives an empty rectangle.
    return cell >= 0 && cell < kCells ? fits_[std::size_t(cell)] : PaletteFit{};
}

void PaletteStrip::beginSamples() {
    // Opens a drawing session on ColPicture that endSamples must close. WorkColor is saved because
    // every successful sample overwrites it, and it belongs to the colour being edited elsewhere.
    ColPicture->setFixedSize(kCell, kCell);
    ColPicture->move(0, 0);
    ColPicture->show();
    Qvi_SetCheckerMode(1);
    Qvi_InitColorSample(Qvi_SampleWindowHandle(ColPicture), kCell, kCell);
    keptColour_ = WorkColor;
    ColourSampleActive = true;
}

void PaletteStrip::endSamples() {
    ColourSampleActive = false;
    Qvi_TermColorSample(Qvi_SampleWindowHandle(ColPicture));
    // The working colour comes back after the sampling has ended, so the samples leave no trace in
    // it.
    WorkColor = keptColour_;
    ColPicture->hide();
}

QImage PaletteStrip::sampleOfColor(int32_t index, QString* name) {
    // Valid only between beginSamples and endSamples. The colour read stays in WorkColor
    // afterwards, which Mai_SaveUsingEachColor relies on.
    ColorRecord record{};
    EngineString engineName;
    // A colour the engine cannot give returns a null image and leaves both the caller's name and
    // WorkColor unchanged.
    if (Qvi_GetColor(index, &record, engineName.ref()) < 0)
        return {};
    if (name)
        *name = engineName.text();
    WorkColor = record;
    Col_SetSampleColor();
    Qvi_DrawColorSample();
    return ColPicture->grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB888)
        .copy(0, 0, kCell, kCell);
}

void PaletteStrip::DispImage() {
    // While the hold is set the old page stays as it is; entries may already differ from what is
    // shown.
    if (PaletteRedrawHold)
        return;
    selectionFrame->hide();
    // Every cell is emptied, not just those about to be filled, because the new page can be
    // shorter than the old one.
    for (int k = 0; k < kCells; ++k) {
        Img[k]->clear();
        Img[k]->hide();
        fname[k]->clear();
        fname[k]->hide();
        // Clearing the rectangles keeps the selection frame from using a position of the previous
        // page.
        fits_[std::size_t(k)] = {};
    }
    if (entries.empty()) {
        shownPath.clear();
        return;
    }
    if (!TempFolder.isEmpty()) {
        const QDir temp(TempFolder);
        for (const QString& old : temp.entryList({QStringLiteral("~qzimg*.bmp")}, QDir::Files))
            QFile::remove(temp.filePath(old));
    }
    const bool sceneColours = PaletteKind == 1 && currentFolderTab() == 1;
    if (sceneColours)
        beginSamples();
    const int W = Picture1->width(), H = Picture1->height();
    const int Lh = lastLabelHeight;
    const int columns = std::max(1, PaletteColumns);
    const int perPage = cellsPerPage();
    // The free width is shared among the gaps, one more than there are columns. A width of 200
    // with 3 columns leaves 8 pixels for 4 gaps, so each is 2 and the second column starts at 2 +
    // 66 = 68.
    const int d = roundHalfEven(double(W - columns * kCell) / (columns + 1));
    const int rows = std::max(1, PaletteRowsPerPage);
    // Heights work the same way, counting the caption with each cell: 300 high with 3 rows of 76
    // leaves 72 for 4 gaps, 18 each. The one-row position uses a fixed gap of 2.
    const int b = filesHost()->palettePosition() == 1
                      ? 2
                      : roundHalfEven(double(H - rows * (kCell + Lh)) / (rows + 1));
    for (int k = 0; k < kCells && k < perPage; ++k) {
        const int e = PaletteTopIndex + k;
        if (e >= int(entries.size()))
            break;
        PaletteEntry& entry = entries[std::size_t(e)];
        const QString path = PaletteFolder + entry.name;
        QString caption;
        QImage picture;
        if (sceneColours) {
            // The engine's name is written back into the entry, so the caption and the status text
            // both use it.
            picture = sampleOfColor(-entry.size, &entry.name);
            caption = entry.name;
        } else {
            caption = entry.name.left(std::max<qsizetype>(0, entry.name.size() - 4));
            if (entry.kind == -2) {
                // The colour name stored in the file replaces the file name as caption; a file
                // that cannot be read, or holds no name, keeps the file name.
                ColorRecord record{};
                QString stored;
                if (Col_ReadColorFile(path, record, stored) && !stored.isEmpty())
                    caption = stored;
            }
            if (entry.kind == -1) {
                picture = BarIcon(ToolbarMode).picture(QStringLiteral("dxf256")).toImage();
            } else if (entry.kind == 1 && QFileInfo(path).size() > kLargeSceneFile &&
                       !TempFolder.isEmpty()) {
                // Scene files above 102400 bytes have their thumbnail saved once below the
                // temporary folder and read from there on later pages. A file of exactly that
                // size, or any file when there is no temporary folder, is read directly.
                const QString copy = paletteThumbnailCachePath(TempFolder, path);
                QDir().mkpath(QFileInfo(copy).absolutePath());
                int32_t result = 0;
                if (!QFileInfo::exists(copy)) {
                    EngineString source(path), target(copy);
                    result = Qvi_SaveThumbnail(source.ref(), target.ref());
                }
                // A failed save leaves the picture null, and the cell then shows its caption
                // alone.
                if (result >= 0 && QFileInfo::exists(copy))
                    picture.load(copy, "BMP");
            } else {
                picture = leadingPicture(path, entry.size);
            }
        }
        const int column = k % columns, row = k / columns;
        // The caption stands on top of the cell and the picture below it, which is why the caption
        // height is added to the picture's top. Cells fill row by row.
        const int x = d + column * (d + kCell), y = b + row * (b + kCell + Lh);
        fname[k]->setGeometry(x + 1, y, kCell, Lh);
        fname[k]->setText(paletteCaption(caption));
        fname[k]->show();
        PaletteFit fit = fitOf(e);
        fit.left += x;
        fit.top += y + Lh;
        // Kept in picture area coordinates for DispSelect and cellPicture.
        fits_[std::size_t(k)] = fit;
        Img[k]->setGeometry(fit.left, fit.top, fit.width, fit.height);
        Img[k]->setPixmap(QPixmap::fromImage(picture));
        Img[k]->show();
    }
    if (sceneColours)
        endSamples();
    // The selection is an entry number and the frame needs a cell: entry 8 with the page starting
    // at 6 is cell 2. No selection, -1, gives a negative cell, which clears the frame and the
    // shown path.
    DispSelect(PaletteSelectedIndex - PaletteTopIndex);
}

void PaletteStrip::DispSelect(int k) {
    selectionFrame->hide();
    // A cell outside the range hides the frame and clears the path but does not change
    // PaletteSelectedIndex.
    if (k < 0 || k >= kCells) {
        shownPath.clear();
        return;
    }
    const PaletteFit fit = fits_[std::size_t(k)];
    // Growing the rectangle by 3 on each side places the 2 pixel border outside the picture with
    // one pixel between them.
    selectionFrame->setGeometry(fit.left - 3, fit.top - 3, fit.width + 6, fit.height + 6);
    selectionFrame->show();
    selectionFrame->raise();
    PaletteSelectedIndex = PaletteTopIndex + k;
    if (PaletteSelectedIndex >= int(entries.size()))
        return;
    const PaletteEntry& entry = entries[std::size_t(PaletteSelectedIndex)];
    shownPath = Qvb_ShortenPath(PaletteFolder + entry.name, 30);
    QString text = QStringLiteral(" [") + entry.name + QStringLiteral("]");
    // Parts files carry a comment that goes before the name in the status line. DXF entries are
    // left out, and the other palettes show just the name.
    if (PaletteKind == 3 && entry.kind != -1) {
        // The comment is cleared before each read, so that a failed read shows none.
        EngineString path(PaletteFolder + entry.name), header, comment;
        Qvi_GetFileComment(path.ref(), entry.size, header.ref(), comment.ref());
        text = comment.text() + text;
    }
    Qvb_SetStatusMessage(text);
}

// ---- Scrolling
// ---------------------------------------------------------------------------------------

void PaletteStrip::ScrollSet() {
    const int columns = std::max(1, PaletteColumns);
    // The bar counts rows, rounded up: 20 entries in 6 columns make (20 + 5) / 6 = 4 rows, so the
    // bar runs from 0 to 3.
    const int rows = (int(entries.size()) + columns - 1) / columns;
    const int large =
        filesHost()->palettePosition() == 1 || PaletteRowsPerPage <= 0 ? 1 : PaletteRowsPerPage;
    // Changing the range or the value would otherwise call VScroll1_Change, which could drop the
    // selection and draw the page too early.
    const QSignalBlocker block(VScroll1);
    VScroll1->setMinimum(0);
    VScroll1->setMaximum(std::max(0, rows - 1));
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(large);
    VScroll1->setValue(PaletteTopIndex / columns);
}

void PaletteStrip::VScroll1_Change(int value) {
    // The page starts at the first entry of a row: value 2 with 6 columns starts at entry 12.
    PaletteTopIndex = value * std::max(1, PaletteColumns);
    // A selection that leaves the page is dropped, so no off-page cell is ever marked.
    if (PaletteSelectedIndex < PaletteTopIndex ||
        PaletteSelectedIndex >= PaletteTopIndex + cellsPerPage())
        PaletteSelectedIndex = -1;
    if (PaletteScrollActive == 1)
        DispImage();
}

// ---- Position, options, commands
// ---------------------------------------------------------------------

void PaletteStrip::PalettePosTypeMenu_Click(int index) {
    if (index < 0 || index > 3)
        return;
    for (int i = 0; i < 4; ++i)
        window_->setItemChecked("PalettePosTypeMenu", i, i == index);
    // The position must be set before anything below runs, because strip() and the page arithmetic
    // read it from there.
    filesHost()->setPalettePosition(int16_t(index));
    {
        RegKeyHandle environment("Environment");
        EngineString valueName{std::string_view("PalettePosition")};
        Qvi_RegSetValueLong(environment.handle(), valueName.ref(), index);
    }
    // This just refills the entries. TabStrip2_Click would return at once for a position without
    // the strip, and it would also save the tab number.
    if (folderTabCount() > 0)
        reloadShownTab();
    PaletteScrollActive = 1;
    window_->layOutWindow();
    setSaveColorsEnabled();
}

void PaletteStrip::Mai_UpdateTab() {
    // Running the kind tab's handler again reads the folders afresh and returns to the tab
    // remembered for the kind.
    TabStrip1_Click();
}

void PaletteStrip::Mai_TabEdit(int mode) {
    // PaletteMenuTab counts from 1. A number out of range and the scene colour tab both give an
    // empty folder, and nothing is edited.
    const QString folder = PaletteFolders.value(PaletteMenuTab);
    if (folder.isEmpty())
        return;
    Pal_NameForm form(window_->hostWidget());
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (form.Execute(int16_t(mode), path) != 1)
        return;
    // The tabs are rebuilt from disk after each confirmed edit, since folders or captions may have
    // changed.
    TabStrip1_Click();
    if (mode == 1 && folderTabCount() > 0)
        TabStrip2->setCurrentIndex(folderTabCount() - 1);
}

void PaletteStrip::folderTabRightClick(int tab) {
    // A click beside the tabs gives -1, and the scene colour tab has no folder to edit, so neither
    // opens the menu.
    if (tab < 0 || (PaletteKind == 1 && tab == 0))
        return;
    PaletteMenuTab = tab + 1;
    // The interaction mode is switched for the duration of the menu call and then put back to
    // whatever it was.
    const int16_t mode = InteractionMode;
    InteractionMode = UiMode::PalettePopup;
    host_->showPopupMenu(11);
    InteractionMode = mode;
}

void PaletteStrip::CmdColMak_Click(int index) {
    // Adding, index 0, needs no selected entry and passes an empty name. Editing and deleting also
    // pass an empty name when nothing is selected.
    const bool chosen = PaletteSelectedIndex >= 0 && PaletteSelectedIndex < int(entries.size());
    const QString name =
        index == 0 || !chosen ? QString() : entries[std::size_t(PaletteSelectedIndex)].name;
    Col_EditColor(index, currentFolderTab(), PaletteSelectedIndex, PaletteFolder, name);
    TabStrip2_Click();
}

void PaletteStrip::CmbMethod_Click() {
    const int method = CmbMethod->currentIndex();
    CmbDirection->setEnabled(method < 3);
    // Pal_UseDefalut is 1 for the last method in the list, row 4, and 0 for the other rows.
    Pal_UseDefalut = method == 4 ? 1 : 0;
}

void PaletteStrip::CmdPathSet_Click() {
    showPaletteTexForm(window_->hostWidget());
}

void PaletteStrip::Set_MdlCmd_Click() {
    if (SetPaletteMdl() == 1) {
        // After OK the globals are copied to the start values, the same fields the constructor
        // reads them from. A cancelled dialog leaves both sets unchanged.
        PaletteDefaults& d = host_->paletteStartValues();
        d.dxfFace = Pal_Dxf_face;
        d.dxfPoly = Pal_Dxf_poly;
        d.dxfMesh = Pal_Dxf_mesh;
        d.dxfUnit = Pal_Dxf_unit;
    }
}

void PaletteStrip::CommentViewCmd_Click() {
    if (PaletteKind != 3 || PaletteSelectedIndex < 0 || PaletteSelectedIndex >= int(entries.size()))
        return;
    const PaletteEntry& entry = entries[std::size_t(PaletteSelectedIndex)];
    // DXF entries have no comment to read, so the viewer does not open for them.
    if (entry.kind == -1)
        return;
    EngineString path(PaletteFolder + entry.name), header, comment;
    Qvi_GetFileComment(path.ref(), entry.size, header.ref(), comment.ref());
    ShowText(comment.text());
}

void PaletteStrip::ColorEditMenu_Click() {
    Qvb_ShowCommandHelp(QStringLiteral("ColorEdit"));
    OpenUsingPaletteFromMenu(-1);
    // The list of colours in use is read again only if it is in front; another tab does not depend
    // on it.
    if (PaletteKind == 1 && currentFolderTab() == 1)
        TabStrip2_Click();
}

// ---- Colour files of the scene colours
// -----------------------------------------------------------

void PaletteStrip::Mai_SaveUsingColors() {
    const QString base = productSettings().userDataDir();
    QString target = base.isEmpty() ? QString() : base + QStringLiteral("COLOR");
    if (!target.isEmpty())
        QDir().mkpath(target);
    DirSelectForm::AllowNewFolder(true);
    // Any answer but 1 ends the command before the sampling session is opened, so there is nothing
    // to close.
    if (DirSelectForm::GetSaveDir(window_->hostWidget(), target, 0) != 1)
        return;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    // One session covers all the colours; it must be closed before the message box, which also
    // puts the user's working colour back.
    beginSamples();
    QStringList refused;
    for (const PaletteEntry& entry : entries) {
        QString name;
        sampleOfColor(-entry.size, &name);
        QDir().mkpath(target);
        // The cleaned text is used for the file name only. The colour name stored in the file
        // stays as it is, so "a/b" is saved in a_b.qzc under the name "a/b".
        const QString stem = safeColorFileStem(name);
        if (stem.isEmpty()) {
            // Refused names are gathered and reported together at the end, so one of them does not
            // stop the others from being saved.
            refused << name;
            continue;
        }
        Mai_SaveUsingEachColor(target + QLatin1Char('/') + stem + QStringLiteral(".qzc"), name);
    }
    endSamples();
    if (!refused.isEmpty())
        showMessageBox(
            QStringLiteral("次の色は名前をファイル名にできないため保存しませんでした。\n") +
                refused.join(QStringLiteral("\n")),
            productTitle(), QV_MB_OK | QV_MB_ICONWARNING);
}

bool PaletteStrip::Mai_SaveUsingEachColor(const QString& file, const QString& colourName) {
    // Draws and writes whatever is in WorkColor, so sampleOfColor must have read this colour just
    // before, inside an open sampling session.
    Col_SetSampleColor();
    Qvi_DrawColorSample();
    const QImage sample = ColPicture->grab()
                              .toImage()
                              .convertToFormat(QImage::Format_RGB888)
                              .copy(0, 0, kCell, kCell);
    return Col_WriteColorFile(file, sample, WorkColor, colourName);
}

// ---- Events
// ------------------------------------------------------------------------------------------

bool PaletteStrip::eventFilter(QObject* watched, QEvent* event) {
    if (!window_)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == TabStrip1 && type == QEvent::MouseMove)
        ToolTipForm::instance().setShowFlag(0);
    // The folder lists of the colour and parts palettes from a right click on their kind tab
    // (the texture palette has its own settings button).
    if (watched == TabStrip1 && type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // tabAt gives -1 beside the tabs, which becomes kind 0 and fits neither case.
        const int kind = TabStrip1->tabAt(mouse->position().toPoint()) + 1;
        if (mouse->button() == Qt::RightButton && (kind == 1 || kind == 3)) {
            SetPaletteDir(int16_t(kind - 1));
            return true;
        }
    }
    if (watched == TabStrip2) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The press is consumed, so a right click opens the menu without bringing that tab
                // to the front.
                folderTabRightClick(TabStrip2->tabAt(mouse->position().toPoint()));
                return true;
            }
        } else if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            // Folder tabs take a drag only while the scene colours are listed; otherwise the event
            // passes on unhandled.
            if (acceptsDrag(drag->mimeData()) && PaletteKind == 1 && currentFolderTab() == 1) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            TabStrip2_DragDrop(drop->mimeData(), int(drop->position().x()));
            return true;
        }
    }
    for (int view = 0; view < 4; ++view) {
        if (watched != host_->viewSurface(view))
            continue;
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            const bool browser = acceptsBrowserDrag(drag->mimeData());
            // The browser steps aside once its thumbnail reaches a drawing area, and the
            // modeller leaves the browser's mode.
            if (browser && type == QEvent::DragEnter)
                FileSelectForm::Dragstart();
            // Whether a drop is allowed is tested on each enter and move, so the cursor follows
            // the state at that moment.
            if ((browser || acceptsDrag(drag->mimeData())) && dropAllowed()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (acceptsBrowserDrag(drop->mimeData()) || acceptsDrag(drop->mimeData())) {
                drop->acceptProposedAction();
                // The position is passed in the surface's own coordinates together with the number
                // of the view that received the drop.
                DrawAreaPicture_DragDrop(view, drop->mimeData(), float(drop->position().x()),
                                         float(drop->position().y()));
                return true;
            }
        }
    }
    if (type == QEvent::MouseButtonPress) {
        for (int k = 0; k < kCells; ++k) {
            if (watched != Img[k])
                continue;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int button = mouse->button() == Qt::RightButton ? 2 : 1;
            // The modifiers are packed into bits, Shift 1, Ctrl 2 and Alt 4, so Ctrl with Alt
            // gives 6. Any button but the right one counts as 1.
            const int shift = (mouse->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                              (mouse->modifiers() & Qt::ControlModifier ? 2 : 0) |
                              (mouse->modifiers() & Qt::AltModifier ? 4 : 0);
            Img_MouseDown(k, button, shift);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
