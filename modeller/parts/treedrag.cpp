// Drag and drop in the hierarchy tree: parts, instance groups and shapes dragged onto part
// and instance group nodes move, or copy with Shift, after a question; impossible drops are
// refused with a message. A drag carries the dragged node's key as internal data; near the
// tree's edges, and beyond them over the window's other controls, every drag-over event scrolls
// the tree by one line or column. A texture dragged from the palette strip lands on the
// highlighted part, shape or mesh. The drops leave the user's clipboard as it was: an object
// the engine's shape buffer holds is parked in a scratch model meanwhile, and part copies do
// not go through the buffer at all.
#include "levwindowform.h"
#include "partshost.h"
#include "parttree.h"
#include "treecommands.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/messagebox.h"
#include "common/redraw.h"
#include "settings/enginetext.h"
#include "shapes/pasteoffset.h"
#include "shapes/selection.h"

#include "vendra.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// The auto-scroll band along the tree's edges: 500 twips.
constexpr int kScrollBand = 500 / 15;

const QString kTitle = QStringLiteral("パーツ階層図");

void tell(const char* text) {
    showMessageBox(QString::fromUtf8(text), kTitle, QV_MB_OK | QV_MB_ICONWARNING);
}

bool ask(const char* text) {
    return showMessageBox(QString::fromUtf8(text), kTitle, QV_MB_OKCANCEL | QV_MB_ICONQUESTION) ==
           QV_IDOK;
}

// The number between a key's first letter and its "_" ("M3_7" 3).
int32_t modelOfKey(const QString& key) {
    return keyNumber(QStringView(key).mid(1));
}

// Scrolls the tree by one line (dy) and one column (dx), -1 up or left, 1 down or right.
void scrollTree(QTreeWidget* tv, int dx, int dy) {
    if (dx != 0)
        tv->horizontalScrollBar()->triggerAction(dx < 0 ? QAbstractSlider::SliderSingleStepSub
                                                        : QAbstractSlider::SliderSingleStepAdd);
    if (dy != 0)
        tv->verticalScrollBar()->triggerAction(dy < 0 ? QAbstractSlider::SliderSingleStepSub
                                                      : QAbstractSlider::SliderSingleStepAdd);
}

// The direction of the auto-scroll for a point against a rectangle's inner band: inside the
// band-free middle none; beside an edge away from the corners that edge; in a corner both.
void scrollFor(QTreeWidget* tv, int x, int y, int left, int top, int right, int bottom) {
    const int dx = x < left ? -1 : x > right ? 1 : 0;
    const int dy = y < top ? -1 : y > bottom ? 1 : 0;
    scrollTree(tv, dx, dy);
}

// The shape buffer's object, parked in a model of no part while a drop uses the buffer.
class ParkedShape {
public:
    ParkedShape() {
        if (Qvi_CheckShapeBuffer() != 1)
            return;
        model_ = Qvi_CreateModel();
        if (model_ >= 0 && Qvi_PasteShapeFromBuffer(model_) < 0) {
            Qvi_DeleteModel(model_);
            model_ = -1;
        }
    }
    ~ParkedShape() {
        if (model_ < 0)
            return;
        Qvi_CopyShapeToBuffer(model_, 0);
        Qvi_DeleteModel(model_);
    }
    ParkedShape(const ParkedShape&) = delete;
    ParkedShape& operator=(const ParkedShape&) = delete;

private:
    int32_t model_ = -1;
};

// The palette texture dropped on the highlighted node: a part, a shape or a mesh by the
// strip's target level.
void textureDrop(Lev_WindowForm& form, const QString& path) {
    if (path.isEmpty())
        return;
    const PaletteDropSettings PaletteDrop = paletteDropSettings();
    EngineString file(path);
    KeyedTree& t = form.tree();
    const int node = t.dropHighlight();
    if (node == 0)
        return;
    t.select(node);
    const QString key = t.key(node);
    const bool partNode = key.startsWith(QLatin1Char('P'));
    if (!partNode && !key.startsWith(QLatin1Char('M')) && !key.startsWith(QStringLiteral("SH")) &&
        !key.startsWith(QStringLiteral("ST")))
        return;
    // The node's indexes over the selection's, without writing a second selection into it.
    int32_t parts = SelectionState.parts, model = SelectionState.model,
            shape = SelectionState.shape, face = 0;
    if (partNode) {
        parts = Qvb_TreeGetSelectedIndex();
    } else if (key.startsWith(QLatin1Char('S'))) {
        const ShapeKeyIndexes indexes = shapeKeyIndexes(key);
        model = indexes.model;
        shape = indexes.shape;
        if (key.startsWith(QStringLiteral("ST")))
            face = indexes.face - 1;
    }
    enum { None, Part, Shape, Face } target = None;
    const bool shapeSet = model != -1 && shape != -1;
    switch (PaletteDrop.level) {
    case 0:
    case 1:
        target = parts != -1 ? Part : shapeSet ? Shape : None;
        break;
    case 2:
        target = shapeSet ? Shape : None;
        break;
    case 3:
        target = shapeSet && face != -1 ? Face : None;
        break;
    default:
        break;
    }
    if (target == None)
        return;
    int32_t texture = -1;
    const int32_t held = target == Shape ? Qvi_GetShapeTexture(model, shape) : -1;
    if (PaletteDrop.palUseDefault == 1 && held >= 0) {
        Qvi_ChangeTextureImage(held, file.ref());
        texture = held;
    } else {
        PartsHost* window = partsHost();
        if (window && window->paletteStrip())
            texture = window->Mai_CreatePaletteTexture(path);
    }
    if (texture < 0)
        return;
    int32_t attached = -1;
    if (target == Part)
        attached = Qvi_SetPartsTexture(parts, texture);
    else if (target == Shape)
        attached = Qvi_SetShapeTexture(model, shape, texture);
    else
        attached = Qvi_SetPrimitiveTexture(model, shape, face, texture);
    if (attached < 0) {
        Qvi_DeleteTexture(texture);
        Qvi_ClearUnloadedTexture(0);
        return;
    }
    if (target == Part) {
        Qvi_CalcPartsTexture(parts);
        Qvi_RestorePartsTexture(parts, 0);
    } else if (target == Shape) {
        Qvi_CalcShapeTexture(model, shape);
        Qvi_RestoreShapeTexture(model, shape, 0);
    } else {
        Qvi_CalcPrimitiveTexture(model, shape, face);
    }
    // The scene has a new texture: saving must know.
    SceneModified = 1;
}

// Watches the tree's viewport and the window's other controls for the drag start, the
// drag-over events and the drop.
class TreeDragFilter : public QObject {
public:
    explicit TreeDragFilter(Lev_WindowForm& form) : QObject(&form), f(form), tree_(form.TV()) {
        setObjectName(QStringLiteral("TreeDragFilter"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // While the window is taken down its children go one by one, the tree among the first:
        // the events of the others still pass here.
        if (!tree_)
            return false;
        QWidget* viewport = tree_->viewport();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == viewport)
                pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseMove:
            if (watched == viewport)
                return mouseMove(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!ours(drag->mimeData()))
                return false;
            drag->acceptProposedAction();
            const QPoint point = drag->position().toPoint();
            if (watched == viewport)
                dragOverTree(point, event->type() == QEvent::DragEnter);
            else
                f.CtrlDragOver(static_cast<QWidget*>(watched)->mapTo(&f, point).x(),
                               static_cast<QWidget*>(watched)->mapTo(&f, point).y());
            return true;
        }
        case QEvent::DragLeave:
            return watched == viewport;
        case QEvent::Drop:
            if (watched == viewport) {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!ours(drop->mimeData()))
                    return false;
                drop->acceptProposedAction();
                if (drop->modifiers() & Qt::ShiftModifier)
                    f.ShiftDown = -1;
                dropOnTree(*drop->mimeData());
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool ours(const QMimeData* data) {
        return data && (data->hasFormat(kTreeNodeMime) || data->hasFormat(kPaletteItemMime));
    }

    bool mouseMove(QMouseEvent* event) {
        if (!(event->buttons() & Qt::LeftButton) || f.TreeMouseDown != -1)
            return false;
        if ((event->position().toPoint() - pressAt_).manhattanLength() <
            QApplication::startDragDistance())
            return false;
        KeyedTree& t = f.tree();
        const int node = t.hitTest(event->position().toPoint());
        if (node == 0 || node == 1)
            return false;
        const QString key = t.key(f.DragNode);
        static const char* const fixed[] = {"LT", "LP", "MP", "WP", "P0", "DP", "FP", "RP",
                                            "TM", "CM", "AM", "IM", "OM", "ST", "SC"};
        for (const char* prefix : fixed)
            if (key.startsWith(QLatin1String(prefix)))
                return false;
        TreeDragActive = true;
        auto* data = new QMimeData;
        data->setData(kTreeNodeMime, key.toUtf8());
        auto* drag = new QDrag(f.TV());
        drag->setMimeData(data);
        const QPixmap icon = paletteDragIcon(3);
        if (!icon.isNull())
            drag->setPixmap(icon);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
        // Released outside any target: the drag ends here as well.
        TreeDragActive = false;
        f.TreeMouseDown = 0;
        return true;
    }

    void dragOverTree(const QPoint& point, bool enter) {
        KeyedTree& t = f.tree();
        // A palette drag leaves the highlight where the user put it before.
        if (!TreeDragActive)
            return;
        (void)enter;
        const int node = t.hitTest(point);
        const QString key = t.key(node);
        if (node != 0 && (key.startsWith(QLatin1Char('P')) || key.startsWith(QLatin1Char('M'))))
            t.setDropHighlight(node);
        else
            t.setDropHighlight(0);
        const QPoint inTree = f.TV()->viewport()->mapTo(f.TV(), point);
        f.TVDragOver(inTree.x(), inTree.y());
    }

    void dropOnTree(const QMimeData& data) {
        KeyedTree& t = f.tree();
        f.TreeMouseDown = 0;
        const int target = t.dropHighlight();
        if (target == 0) {
            t.setDropHighlight(0);
            TreeDragActive = false;
            return;
        }
        if (data.hasFormat(kPaletteItemMime)) {
            TreeDragActive = false;
            // Kind, index and path of the strip's entry.
            const QStringList fields =
                QString::fromUtf8(data.data(kPaletteItemMime)).split(QLatin1Char('\n'));
            if (fields.size() >= 3 && fields[0].toInt() == 2)
                textureDrop(f, fields[2]);
            return;
        }
        defaultPointer();
        TreeDragActive = false;
        const QString dragKey = QString::fromUtf8(data.data(kTreeNodeMime));
        if (t.key(target) == dragKey)
            return;
        treeDrop(dragKey);
        f.ShiftDown = 0;
        Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
        Qvb_TreeAddShapes();
        Qvb_RedrawViews();
        SceneModified = 1;
    }

    void backToSource(const QString& dragKey) {
        KeyedTree& t = f.tree();
        const int node = t.find(dragKey);
        t.select(node);
        t.setDropHighlight(node);
    }

    void stayOnTarget() {
        KeyedTree& t = f.tree();
        t.setDropHighlight(t.selected());
    }

    void treeDrop(const QString& dragKey) {
        KeyedTree& t = f.tree();
        t.select(t.dropHighlight());
        const QString targetKey = t.key(t.selected());
        const QChar from = dragKey.isEmpty() ? QChar() : dragKey[0];
        const QChar to = targetKey[0];
        const bool copy = f.ShiftDown == -1;
        const bool toModel = to == QLatin1Char('M');
        if (from == QLatin1Char('M') && toModel) {
            tell(copy ? "インスタンスグループをインスタンスグループにはコピーできません"
                      : "インスタンスグループをインスタンスグループには移動できません");
            backToSource(dragKey);
        } else if (from == QLatin1Char('P') && toModel) {
            tell(copy ? "パーツをインスタンスグループにはコピーできません"
                      : "パーツをインスタンスグループには移動できません");
            backToSource(dragKey);
        } else if (from == QLatin1Char('S') && !toModel) {
            tell(copy ? "形状をパーツにはコピーできません" : "形状をパーツには移動できません");
            backToSource(dragKey);
        } else if (from == QLatin1Char('P')) {
            if (!ask(copy ? "選択パーツをコピーしてもよろしいですか？"
                          : "選択パーツを移動してもよろしいですか？")) {
                stayOnTarget();
            } else if (f.Qvb_DragCheck()) {
                if (copy)
                    f.Qvb_DragPartsCopy(0);
                else
                    partMove(dragKey, targetKey);
            }
        } else if (from == QLatin1Char('M')) {
            const int32_t part = keyNumber(QStringView(targetKey).mid(1));
            if (!ask(copy ? "選択したインスタンスグループをコピーしてもよろしいですか？"
                          : "選択したインスタンスグループを移動してもよろしいですか？")) {
                stayOnTarget();
            } else if (Qvi_GetPartsModelIndex(part) != -1) {
                tell(copy ? "コピー先パーツに既にインスタンスグループがあるためコピーできません"
                          : "移動先パーツに既にインスタンスグループがあるため移動できません");
                backToSource(dragKey);
            } else if (copy) {
                f.Qvb_DragModelCopy(part, modelOfKey(dragKey));
            } else {
                modelMove(dragKey, part);
            }
        } else if (from == QLatin1Char('S')) {
            if (ask(copy ? "選択した形状をコピーしてもよろしいですか？"
                         : "選択した形状を移動してもよろしいですか？"))
                shapeDrop(dragKey, modelOfKey(targetKey), copy);
        }
    }

    void partMove(const QString& dragKey, const QString& targetKey) {
        KeyedTree& t = f.tree();
        if (SelectionState.parts != -1) {
            Qvi_SelectParts(-1);
            Qvi_SetHandleControlSW(7, 7, 7);
        }
        Mdl_DeselectAll();
        Qvb_TreeMarkParts(-1, -1);
        const int32_t target = keyNumber(QStringView(targetKey).mid(1));
        const int32_t source = keyNumber(QStringView(dragKey).mid(1));
        Qvi_MoveParts(source, target);
        removeKeepingImages(t.find(dragKey));
        f.Qvb_AddDir2(target);
    }

    void modelMove(const QString& dragKey, int32_t part) {
        KeyedTree& t = f.tree();
        Qvb_TreeMarkParts(-1, -1);
        const int node = t.find(dragKey);
        const int32_t oldPart = keyNumber(QStringView(t.key(t.parent(node))).mid(1));
        f.Qvb_DragModelCopy(part, modelOfKey(dragKey));
        Qvi_DivorceModel(oldPart);
        removeKeepingImages(t.find(dragKey));
        f.Qvb_AddDir2(oldPart);
    }

    // A shape copied or moved into another model. The selection ends first, so that no
    // selected index is left pointing at a shape that moved.
    void shapeDrop(const QString& dragKey, int32_t targetModel, bool copy) {
        KeyedTree& t = f.tree();
        const ShapeKeyIndexes source = shapeKeyIndexes(dragKey);
        Mdl_DeselectAll();
        {
            const ParkedShape parked;
            if (copy) {
                Qvi_CopyShapeToBuffer(source.model, source.shape);
            } else {
                Qvi_SelectShape(targetModel, -1);
                Qvi_CutShapeToBuffer(source.model, source.shape);
            }
            Qvi_PasteShapeFromBuffer(targetModel);
        }
        if (!copy) {
            const int target = t.selected();
            t.select(t.find(dragKey));
            Qvb_TreeAddShapes();
            t.select(target);
            t.setDropHighlight(target);
        }
    }

    void removeKeepingImages(int node) {
        KeyedTree& t = f.tree();
        if (node == 0)
            return;
        const QString parentKey = t.key(t.parent(node));
        t.remove(node);
        const int parent = t.find(parentKey);
        if (parent > 1 && t.childCount(parent) == 0)
            t.setImage(parent, 2);
    }

    Lev_WindowForm& f;
    QPoint pressAt_;
    QPointer<QTreeWidget> tree_;
};

} // namespace

PaletteDropSettings paletteDropSettings() {
    PaletteDropSettings d;
    const PartsHost* window = partsHost();
    if (!window)
        return d;
    d.palUseDefault = int16_t(window->Pal_UseDefalut());
    if (!window->paletteStrip())
        return d;
    d.kind = window->paletteKind();
    // No target level list, or an empty one, is "全体".
    d.level = int16_t(std::max(window->paletteObjectLevel(), 0));
    return d;
}

QPixmap paletteDragIcon(int16_t kind) {
    const char* file = kind == 3   ? "DragQZM2.ico"
                       : kind == 2 ? "DragBMP2.ico"
                       : kind == 1 ? "DragCOL2.ico"
                                   : nullptr;
    return file ? QPixmap(ImageFolder + QString::fromLatin1(file)) : QPixmap();
}

bool Lev_WindowForm::Qvb_DragCheck() {
    KeyedTree& t = tree();
    const int32_t part = keyNumber(QStringView(t.key(DragNode)).mid(1));
    EngineString path(levelFilePath());
    Qvi_PartsDirInfFileOut(part, path.ref());
    Qvb_ReadLevelFile();
    const QString selectedKey = t.key(t.selected());
    for (int row = 0; row < List2()->count(); ++row) {
        const QByteArray raw = List2()->item(row)->data(Qt::UserRole).toByteArray();
        const LevelLine line =
            Qvb_SplitLevelLine(std::string_view(raw.data(), std::size_t(raw.size())));
        if (line.ownKey == selectedKey) {
            tell("自分の下に移動/コピーはできません");
            return false;
        }
    }
    return true;
}

// The dragged part copied under the selected part as a paste lands there, displaced, with the
// undo of a paste; the engine's part buffer, the clipboard kind and the learned displacement
// of the user's own copies stay as they were.
void Lev_WindowForm::Qvb_DragPartsCopy(int16_t link) {
    const int32_t source = keyNumber(QStringView(tree().key(DragNode)).mid(1));
    const int32_t target = Qvb_TreeGetSelectedIndex();
    const PasteOffsetRecord offset = PasteOffset;
    const int16_t state = PasteState;
    SelectionStateRecord& s = SelectionState;
    const int32_t kept = s.parts;
    s.parts = source;
    Mdl_InitPasteOffset(source, -1, -1);
    s.parts = kept;
    Lev_PastePartInto(
        *this, target,
        [source, target, link] {
            const int32_t copy = Qvi_CopyParts(source, link);
            if (copy >= 0 && Qvi_AddChildParts(target, copy) < 0) {
                Qvi_DeleteParts(copy);
                return -1;
            }
            return copy;
        },
        false);
    PasteOffset = offset;
    PasteState = state;
}

void Lev_WindowForm::Qvb_DragModelCopy(int32_t part, int32_t model) {
    KeyedTree& t = tree();
    Qvi_AddModel(part, model);
    EngineString name;
    Qvi_GetModelName(model, name.ref());
    const QString partKey = QStringLiteral("P") + QString::number(part);
    t.add(partKey,
          QStringLiteral("M") + QString::number(model) + QStringLiteral("_") +
              QString::number(ModelNodeCounter++),
          name.text(), 4);
    if (part != 0)
        t.setImage(t.find(partKey), 3);
    Qvb_TreeUpdateMenus(0);
}

void Lev_WindowForm::TVDragOver(int x, int y) {
    QTreeWidget* tv = TV();
    scrollFor(tv, x, y, kScrollBand, kScrollBand, tv->width() - kScrollBand,
              tv->height() - kScrollBand);
}

void Lev_WindowForm::CtrlDragOver(int x, int y) {
    QTreeWidget* tv = TV();
    const QRect r(tv->mapTo(this, QPoint(0, 0)), tv->size());
    scrollFor(tv, x, y, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void installTreeDrag(Lev_WindowForm& form) {
    auto* filter = new TreeDragFilter(form);
    QTreeWidget* tv = form.TV();
    // The nodes keep their whole text and the tree scrolls sideways, so that the auto-scroll
    // has columns to move by.
    tv->header()->setStretchLastSection(false);
    tv->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tv->setAcceptDrops(true);
    tv->viewport()->setAcceptDrops(true);
    tv->viewport()->installEventFilter(filter);
    for (const char* name : {"Label1", "Label2_0"})
        if (auto* label = form.findChild<QLabel*>(QString::fromLatin1(name))) {
            label->setAcceptDrops(true);
            label->installEventFilter(filter);
        }
    if (QWidget* client = form.centralWidget()) {
        client->setAcceptDrops(true);
        client->installEventFilter(filter);
    }
}
