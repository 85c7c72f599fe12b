/*
 * Keeps the hierarchy window's tree in step with the engine's scene. The engine writes a part's
 * levels to a temporary file, Qvb_ReadLevelFile loads the lines into List2, and Qvb_TreeBuildNodes
 * or Qvb_TreeMergeNodes turns them into nodes. Nodes are found by text keys whose leading letters
 * tell the kind and whose digits carry an engine index, so searching, selecting and the menus work
 * by taking keys apart. Tree positions start at 1, with 0 for no node, and shift when an earlier
 * node is removed; MarkedLayerNode and MarkedPartsNode hold such positions, with -1 for none.
 */
#include "parttree.h"

#include "levwindowform.h"
#include "partshost.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "common/recentfiles.h"
#include "common/redraw.h"
#include "layerlist.h"
#include "settings/enginetext.h"
#include "shapes/selection.h"
#include "text/cp932.h"

#include "vendra.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

// The tree of the loaded window, null without one.
KeyedTree* tree() {
    Lev_WindowForm* form = Lev_WindowForm::current();
    return form ? &form->tree() : nullptr;
}

// The upkeep acts only while the window is shown.
KeyedTree* shownTree() {
    return PartTreeShown ? tree() : nullptr;
}

// LevItemVisible holds -1 for an item kind that is shown; other values, 1 included, leave it out
// of the tree.
bool itemOn(int kind) {
    return LevItemVisible[std::size_t(kind)] == -1;
}

QString number(int32_t value) {
    return QString::number(value);
}

QString partKey(int32_t part) {
    return QStringLiteral("P") + number(part);
}

// The value starts at 1 and the call must also return 0, so a part whose display state cannot be
// read counts as visible.
bool partHidden(int32_t part) {
    int32_t value = 1;
    return Qvi_GetPartsDisp(part, &value) == 0 && value == 0;
}

// Strips the blank byte 0x20 from both ends. Working on raw bytes cannot split a character,
// because 0x20 is never the trail byte of a CP932 pair. A text of blanks alone becomes empty.
std::string trimBlankBytes(std::string_view bytes) {
    std::size_t begin = 0, end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    return std::string(bytes.substr(begin, end - begin));
}

// A lead byte left without its trail byte at the end is dropped.
std::string withoutBrokenTail(std::string bytes) {
    // The walk has to start at the front: a trail byte can have a lead byte's value, so the last
    // byte alone does not tell whether it is complete. For the bytes 41 83 the walk meets the lead
    // byte 83 at index 1 with nothing after it and cuts the text to 41.
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (qvtext::isLeadByte(static_cast<unsigned char>(bytes[i]))) {
            if (i + 1 >= bytes.size()) {
                bytes.resize(i);
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return bytes;
}

QString textOf(const EngineString& text) {
    return text.text();
}

QString modelSuffix(int32_t model) {
    return QStringLiteral("[") + number(model) + QStringLiteral("]");
}

// The colour's name as the colour module's list holds it for that engine index.
QString colourName(int32_t colour) {
    // Without an installed main window the name is empty, and the colour item then shows its
    // caption alone.
    const PartsHost* window = partsHost();
    return window ? window->Col_ListNameOf(colour) : QString();
}

// An item's key is its owner's key with one letter in front, so P3 gets DP3, FP3 and RP3.
// treeKeyIndex depends on this when it skips two characters to reach the number. Sensor and route
// items are added just for counts above 0.
void addPartItems(KeyedTree& t, const QString& key, int32_t part) {
    if (itemOn(kItemPlacement))
        t.add(key, QStringLiteral("D") + key, QStringLiteral("配置位置"), 9);
    if (itemOn(kItemSensors)) {
        const int32_t sensors = Qvi_GetSensorNum(part);
        if (sensors > 0)
            t.add(key, QStringLiteral("F") + key,
                  QStringLiteral("ｾﾝｻｰ(") + number(sensors) + QStringLiteral(")"), 10);
    }
    if (itemOn(kItemRoutes)) {
        const int32_t routes = Qvi_GetActionRouteNum(part);
        if (routes > 0)
            t.add(key, QStringLiteral("R") + key,
                  QStringLiteral("ﾙｰﾄ(") + number(routes) + QStringLiteral(")"), 11);
    }
}

// Adds the model's items with the same one-letter scheme: a model node M5_17 gets TM5_17, CM5_17
// and so on. The attribute and linked-file items both need an attribute, so an index of -1 leaves
// out the two.
void addModelItems(KeyedTree& t, const QString& key, int32_t model) {
    const int32_t attribute = Qvi_GetAttributeIndex(model);
    if (itemOn(kItemAttribute) && attribute != -1) {
        EngineString text;
        int32_t include = 0;
        Qvi_GetAttribute(attribute, text.ref(), &include);
        // The name field is the text's first 48 bytes, cut at a character boundary.
        const std::string bytes = text.bytes();
        const std::string name =
            trimBlankBytes(std::string_view(bytes).substr(0, qvtext::cutAtBoundary(bytes, 48)));
        t.add(key, QStringLiteral("T") + key, QStringLiteral("属性:") + fromEngineText(name), 12);
    }
    if (itemOn(kItemAction) && Qvi_CheckAction(model) != 1) {
        const int32_t keys = Qvi_GetActionNum(model);
        if (keys > 0)
            t.add(key, QStringLiteral("C") + key,
                  QStringLiteral("動作(") + number(keys) + QStringLiteral(")"), 13);
    }
    // Anchor and inline belong to parts, not models, so they are read from the first part that
    // uses the model. A model without such a part gets neither item.
    const int32_t user = Qvi_GetModelParentPartsIndex(model, 0);
    if (itemOn(kItemAnchor) && user >= 0) {
        EngineString description, url;
        if (Qvi_GetPartsAnchor(user, description.ref(), url.ref()) >= 0)
            t.add(key, QStringLiteral("A") + key,
                  QStringLiteral("ｱﾝｶｰ(") + textOf(url) + QStringLiteral(")"), 14);
    }
    if (itemOn(kItemInline) && user >= 0) {
        EngineString url;
        int32_t flag = 0;
        if (Qvi_GetPartsInline(user, url.ref(), &flag) >= 0)
            t.add(key, QStringLiteral("I") + key,
                  QStringLiteral("ｲﾝﾗｲﾝ(") + textOf(url) + QStringLiteral(")"), 15);
    }
    if (itemOn(kItemLinkedFiles) && attribute != -1) {
        const int32_t objects = Qvi_GetObjectNum(attribute);
        if (objects > 0)
            t.add(key, QStringLiteral("O") + key,
                  QStringLiteral("リンクファイル(") + number(objects) + QStringLiteral(")"), 16);
    }
}

// False, with path untouched, when there is no texture or the engine has no file name for it.
// Callers take that as "no item".
bool textureFile(int32_t texture, QString& path) {
    if (texture < 0)
        return false;
    EngineString file;
    if (Qvi_GetTextureFilename(texture, file.ref()) < 0)
        return false;
    path = Qvb_ShortenPath(file.text(), 18);
    return true;
}

// The node of one shape under the model node keyed target, with its item nodes.
void addShapeNode(KeyedTree& t, const QString& target, int32_t model, int32_t shape, bool marked) {
    // The shape number comes first and the model node's whole key follows: shape 2 under M5_17
    // becomes SH2_M5_17. Both treeKeyShape and treeKeyIndex can then read their number from the
    // one key.
    const QString key = QStringLiteral("SH") + number(shape) + QStringLiteral("_") + target;
    EngineString name;
    Qvi_GetShapeName(model, shape, name.ref());
    // The image is the shape type added to a base, 20 for a plain shape and 33 for the selected
    // one; type 3 gives 23 or 36. Qvb_TreeUnmarkSelection and Qvb_TreeSetShapeIcon use the same
    // two bases.
    const int32_t type = Qvi_GetShapeType(model, shape);
    t.add(target, key, name.text() + QStringLiteral("(") + number(shape) + QStringLiteral(")"),
          (marked ? 33 : 20) + type);
    const QString suffix = number(shape) + QStringLiteral("_") + target;
    if (itemOn(kItemAnchor)) {
        EngineString description, url;
        if (Qvi_GetShapeAnchor(model, shape, description.ref(), url.ref()) >= 0)
            t.add(key, QStringLiteral("SA") + suffix,
                  QStringLiteral("ｱﾝｶｰ(") + url.text() + QStringLiteral(")"), 14);
    }
    if (itemOn(kItemInline)) {
        EngineString url;
        int32_t flag = 0;
        if (Qvi_GetShapeInline(model, shape, url.ref(), &flag) >= 0)
            t.add(key, QStringLiteral("SI") + suffix,
                  QStringLiteral("ｲﾝﾗｲﾝ(") + url.text() + QStringLiteral(")"), 15);
    }
    if (itemOn(kItemTexture)) {
        // Texture items hang under one group node, ST0 plus the shape's key. The shape's own
        // texture creates it with the file in its caption; failing that, the first mesh with a
        // texture creates it without one. A shape with no texture file at all gets no group.
        const QString group = QStringLiteral("ST0") + key;
        bool grouped = false;
        QString path;
        if (textureFile(Qvi_GetShapeTexture(model, shape), path))
            grouped = t.add(key, group, QStringLiteral("ﾃｸｽﾁｬ - ") + path, 17) > 0;
        const int32_t meshes = Qvi_GetPrimitiveListNum(model, shape);
        for (int32_t j = 0; j < meshes; ++j) {
            EngineString meshName;
            if (Qvi_GetPrimitiveName(model, shape, j, meshName.ref()) < 0)
                continue;
            if (!textureFile(Qvi_GetPrimitiveTexture(model, shape, j), path))
                continue;
            if (!grouped)
                grouped = t.add(key, group, QStringLiteral("ﾃｸｽﾁｬ"), 17) > 0;
            // Mesh numbers are raised by one because 0 is taken by the group: mesh 0 of SH2_M5_17
            // becomes ST1SH2_M5_17.
            t.add(group, QStringLiteral("ST") + number(j + 1) + key,
                  QStringLiteral("ﾃｸｽﾁｬ[") + meshName.text() + QStringLiteral("]-") + path, 17);
        }
    }
    if (itemOn(kItemColour)) {
        const int32_t colour = Qvi_GetShapeColor(model, shape);
        if (colour != -1)
            t.add(key, QStringLiteral("SC") + key, QStringLiteral("色 - ") + colourName(colour),
                  18);
    }
}

// Adds the three top-level groups beside the part tree: lights under LT, viewpoints under LP and
// walks under WP. Their entries append the engine's index to the group key, such as LT3, which is
// how the removal functions find them again.
void addGroups(KeyedTree& t) {
    t.add(QString(), QStringLiteral("LT"), QStringLiteral("光源"), 49);
    // The indices are gathered first, so the engine's first/next walk is finished before the
    // lights are read one by one.
    std::vector<int32_t> lights;
    {
        EngineString name;
        for (int32_t light = Qvi_GetTopLightIndex(name.ref()); light != -1 && light >= 0;
             light = Qvi_GetNextLightIndex(name.ref()))
            lights.push_back(light);
    }
    for (int32_t light : lights) {
        LightRecord record{};
        EngineString name;
        Qvi_GetLight(light, &record, name.ref());
        t.add(QStringLiteral("LT"), QStringLiteral("LT") + number(light),
              name.text() + (Qvi_GetLightSwitch(light) == 1 ? QStringLiteral("(ON)")
                                                            : QStringLiteral("(OFF)")),
              49 + record.kind);
    }

    t.add(QString(), QStringLiteral("LP"), QStringLiteral("視点"), 47);
    {
        // Row 0 supplies the current view. Its key LP-1 cannot collide with a registered
        // viewpoint, since those have indices from 0 up.
        EngineString current;
        Qvi_GetViewNameTop(0, current.ref());
        t.add(QStringLiteral("LP"), QStringLiteral("LP-1"), current.text(), 47);
    }
    // A fresh string for each entry: the engine sets the name only for an entry that has one.
    auto views = [&t](int32_t row, const QString& group) {
        auto name = std::make_unique<EngineString>();
        for (int32_t index = Qvi_GetViewNameTop(row, name->ref()); index >= 0;) {
            t.add(group, group + number(index), name->text(), row == 1 ? 47 : 48);
            name = std::make_unique<EngineString>();
            index = Qvi_GetViewNameNext(row, name->ref());
        }
    };
    views(1, QStringLiteral("LP"));
    t.add(QString(), QStringLiteral("WP"), QStringLiteral("導線"), 48);
    views(2, QStringLiteral("WP"));
}

QByteArray rawLine(QListWidget* list, int row) {
    return list->item(row)->data(Qt::UserRole).toByteArray();
}

// Image of a part node that carries no mark.
int plainPartImage(KeyedTree& t, int position) {
    return t.childCount(position) > 0 ? 3 : 2;
}

// The selected node is the model node of the current layer part's model.
bool selectedIsLayerModel(KeyedTree& t) {
    const int selected = t.selected();
    // The model number alone would not do: a model can be used by several parts, and its node may
    // sit under a part other than the current layer.
    return selected > 0 && t.key(selected).startsWith(QLatin1Char('M')) &&
           Qvb_TreeGetSelectedIndex() == SelectionState.model &&
           t.key(t.parent(selected)) == partKey(CurrentLayerPart);
}

void removeByKey(const QString& key) {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    // Position 0 means the key is not in the tree; then the menus are left as they are too.
    if (const int position = t->find(key)) {
        t->remove(position);
        Qvb_TreeUpdateMenus(0);
    }
}

} // namespace

// ---- Keys and the level file ------------------------------------------------------------------

QString levelFilePath() {
    return TempFolder + QStringLiteral("/PLEVEL.DAT");
}

// Reads the leading decimal number and stops at the first other character, so "5_17" gives 5 and
// the node counter after the underscore is ignored. No digits give 0.
int32_t keyNumber(QStringView piece) {
    int i = 0;
    bool negative = false;
    if (i < piece.size() && piece[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    // Clamping after each digit keeps the 64-bit product from overflowing on long input; the
    // result stays within int32_t. The test for codes below 128 shuts out other scripts' digits,
    // such as full-width ones, which isDigit accepts.
    int64_t value = 0;
    for (; i < piece.size() && piece[i].isDigit() && piece[i].unicode() < 128; ++i)
        value = std::min<int64_t>(value * 10 + (piece[i].unicode() - '0'), INT32_MAX);
    return int32_t(negative ? -value : value);
}

// Takes apart one line of the form parent|own|name|children. "P0|P3|Door|1" gives the keys P0 and
// P3, the name Door and children 1. A line that ends early fills the fields it has and leaves the
// others at their defaults. Splitting is done on bytes, and the name is decoded last.
LevelLine Qvb_SplitLevelLine(std::string_view line) {
    LevelLine result;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    const auto latin = [](std::string_view bytes) {
        const std::string trimmed = trimBlankBytes(bytes);
        return QString::fromLatin1(trimmed.data(), qsizetype(trimmed.size()));
    };
    const std::size_t first = line.find('|');
    if (first == std::string_view::npos) {
        result.parentKey = latin(line);
        return result;
    }
    result.parentKey = latin(line.substr(0, first));
    const std::size_t second = line.find('|', first + 1);
    if (second == std::string_view::npos) {
        result.ownKey = latin(line.substr(first + 1));
        return result;
    }
    result.ownKey = latin(line.substr(first + 1, second - first - 1));
    // The last "|" is the separator before the flag: a name holding "|" (also as the trail
    // byte of a two-byte character) stays whole.
    const std::size_t last = line.rfind('|');
    std::string_view name = line.substr(second + 1);
    if (last > second) {
        name = line.substr(second + 1, last - second - 1);
        const std::string flag = trimBlankBytes(line.substr(last + 1));
        result.children = keyNumber(QString::fromLatin1(flag.data(), qsizetype(flag.size())));
    }
    result.name = fromEngineText(withoutBrokenTail(trimBlankBytes(name)));
    return result;
}

// Gives the part or model index held in a node key: P3 gives 3, M5_17 gives 5, and an item such as
// DP3 or TM5_17 gives its owner's index. Lights, viewpoints, walks and link copies (leading &)
// have no part or model index here and give 0, which is also the root's number, so callers need to
// know the kind.
int32_t treeKeyIndex(const QString& key) {
    if (key.isEmpty())
        return 0;
    const QStringView view(key);
    switch (key[0].unicode()) {
    case 'P':
    case 'M':
        return keyNumber(view.mid(1));
    case 'S': {
        // In shape keys and the keys of shape items the model number follows "_M": SH2_M5_17 gives
        // 5.
        const qsizetype at = key.indexOf(QStringLiteral("_M"));
        return at < 0 ? 0 : keyNumber(view.mid(at + 2));
    }
    case 'D':
    case 'F':
    case 'R':
    case 'T':
    case 'C':
    case 'A':
    case 'I':
    case 'O':
        return keyNumber(view.mid(2));
    default:
        return 0;
    }
}

int32_t treeKeyShape(const QString& key) {
    return key.startsWith(QStringLiteral("SH")) ? keyNumber(QStringView(key).mid(2)) : -1;
}

// Replaces the contents of List2 with the lines of the level file. The list is cleared first, so a
// file that cannot be opened leaves no lines of an earlier part behind to be built into the tree.
void Qvb_ReadLevelFile() {
    Lev_WindowForm* form = Lev_WindowForm::current();
    if (!form)
        return;
    QListWidget* list = form->List2();
    list->clear();
    QFile file(levelFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // After a read error atEnd may stay false, and without this exit the loop would keep
        // adding empty lines.
        if (line.isEmpty() && file.error() != QFile::NoError)
            break;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        auto* entry = new QListWidgetItem(
            fromEngineText(std::string_view(line.data(), std::size_t(line.size()))));
        // The undecoded bytes travel with the entry, because Qvb_SplitLevelLine needs them; the
        // entry's text is for display.
        entry->setData(Qt::UserRole, line);
        list->addItem(entry);
    }
}

// 2 for a part node, 4 for a shape or one of its items, and 1 for the rest. That rest is not just
// models: it also covers part items, the groups and having no selection.
int16_t Qvb_TreeGetSelectedKind() {
    KeyedTree* t = tree();
    const QString key = t ? t->key(t->selected()) : QString();
    if (key.startsWith(QLatin1Char('P')))
        return 2;
    if (key.startsWith(QLatin1Char('S')))
        return 4;
    return 1;
}

int32_t Qvb_TreeGetSelectedIndex() {
    KeyedTree* t = tree();
    return t ? treeKeyIndex(t->key(t->selected())) : 0;
}

int32_t Qvb_TreeGetSelectedShape() {
    KeyedTree* t = tree();
    return t ? treeKeyShape(t->key(t->selected())) : -1;
}

// Finds the part that owns the selected node; for a part node that is its parent part, and for the
// root 0. An item such as DP3 sits directly under its part and gives 3. 0 is returned both for the
// root part and for no answer.
int32_t Qvb_TreeGetParentParts() {
    KeyedTree* t = tree();
    if (!t)
        return 0;
    const int selected = t->selected();
    const QString key = t->key(selected);
    if (selected == 0 || key == QStringLiteral("P0"))
        return 0;
    // A shape node needs two steps up, past its model node, to reach the part. A model item such
    // as TM5_17 stops at the model after one step and takes the last step at the end.
    int node = t->parent(selected);
    if (key.startsWith(QLatin1Char('S')))
        node = t->parent(node);
    if (node == 0)
        return 0;
    if (t->key(node).startsWith(QLatin1Char('P')))
        return keyNumber(QStringView(t->key(node)).mid(1));
    node = t->parent(node);
    return node == 0 ? 0 : keyNumber(QStringView(t->key(node)).mid(1));
}

// Returns the first node of the part (kind 0) or model with that index, or -1. Numbers are
// compared, not texts, so P1 does not match P12 and a model is found whatever its counter. Link
// copies start with & and are passed over, which leads a model search to the node that lists
// shapes.
int32_t Qvb_TreeFindNode(int16_t kind, int32_t index) {
    KeyedTree* t = tree();
    if (!t)
        return -1;
    const QChar lead = kind == 0 ? QLatin1Char('P') : QLatin1Char('M');
    for (int position = 1; position <= t->count(); ++position) {
        const QString key = t->key(position);
        if (key.startsWith(lead) && keyNumber(QStringView(key).mid(1)) == index)
            return position;
    }
    return -1;
}

// Both numbers come from the key: for SH2_M5_17 the shape is 2 and the model, read after the M, is
// 5. A placeholder key without an M is skipped.
int32_t Qvb_TreeFindShapeNode(int32_t model, int32_t shape) {
    KeyedTree* t = tree();
    if (!t)
        return -1;
    for (int position = 1; position <= t->count(); ++position) {
        const QString key = t->key(position);
        if (!key.startsWith(QStringLiteral("SH")) || keyNumber(QStringView(key).mid(2)) != shape)
            continue;
        const qsizetype at = key.indexOf(QLatin1Char('M'), 2);
        if (at >= 0 && keyNumber(QStringView(key).mid(at + 1)) == model)
            return position;
    }
    return -1;
}

// Tells whether a line of the level file still lacks its node under that parent. Level lines name
// a model as M5 while the tree has M5_17, so the counter is cut off before comparing. The search
// starts at position 2, leaving out the root. Without a tree the node counts as absent.
bool Qvb_TreeNodeAbsent(const QString& parentKey, const QString& key) {
    KeyedTree* t = tree();
    if (!t)
        return true;
    for (int position = 2; position <= t->count(); ++position) {
        QString own = t->key(position);
        if (own.startsWith(QLatin1Char('M')))
            own = own.left(own.indexOf(QLatin1Char('_')));
        else if (!own.startsWith(QLatin1Char('P')))
            continue;
        if (own == key && t->key(t->parent(position)) == parentKey)
            return false;
    }
    return true;
}

// ---- Building ------------------------------------------------------------------------------

void Qvb_TreeBuildNodes(int16_t rebuild, int16_t attach) {
    Lev_WindowForm* form = Lev_WindowForm::current();
    if (!form)
        return;
    KeyedTree& t = form->tree();
    QListWidget* list = form->List2();
    // A rebuild of -1 starts from an empty tree and adds the light, view and walk groups at the
    // end. With 0 the lines describe one branch that is added to the existing tree.
    if (rebuild == -1)
        t.clear();
    for (int row = 0; row < list->count(); ++row) {
        const QByteArray raw = rawLine(list, row);
        LevelLine line = Qvb_SplitLevelLine(std::string_view(raw.data(), std::size_t(raw.size())));
        // The first line of a branch is hung under the selected node when attach is 1, otherwise
        // under the current layer part, whatever parent the file names. Later lines keep their own
        // parents, which earlier lines have put into the tree.
        if (rebuild == 0 && row == 0)
            line.parentKey = attach == 1 ? t.key(t.selected()) : partKey(CurrentLayerPart);
        if (line.ownKey == QStringLiteral("P0")) {
            t.add(QString(), line.ownKey, line.name, 1);
            if (itemOn(kItemSensors)) {
                const int32_t sensors = Qvi_GetSensorNum(0);
                if (sensors > 0)
                    t.add(line.ownKey, QStringLiteral("FP0"),
                          QStringLiteral("ｾﾝｻｰ(") + number(sensors) + QStringLiteral(")"), 10);
            }
            continue;
        }
        const bool model = line.ownKey.startsWith(QLatin1Char('M'));
        const int32_t index = keyNumber(QStringView(line.ownKey).mid(1));
        QString key = line.ownKey;
        QString text = line.name;
        int image = 4;
        bool link = false;
        if (model) {
            // The counter makes the key unique, since one model can appear under several parts.
            key += QStringLiteral("_") + number(ModelNodeCounter++);
            // The first node of a model in the order of adding lists its shapes; every later
            // one is a link copy.
            if (Qvi_GetParentPartsNum(index) > 1 && Qvb_TreeFindNode(1, index) > 0) {
                // With model 5 used by parts 2 and 7, the first node is M5_17 and the second
                // becomes &5_18. The changed first character keeps the copy out of the M searches
                // and gives it no items or shapes.
                link = true;
                key = QStringLiteral("&") + key.mid(1);
                text = QStringLiteral("リンク") + modelSuffix(index);
            }
        } else {
            // The folder image follows the children flag of the line, as the child nodes
            // themselves come with later lines. A hidden part shows image 19 instead.
            image = line.children != 0 ? 3 : 2;
            if (partHidden(index))
                image = 19;
        }
        if (model && !link)
            text += modelSuffix(index);
        const int position = t.add(line.parentKey, key, text, image);
        if (position == 0)
            continue;
        if (!model) {
            addPartItems(t, key, index);
        } else if (!link) {
            addModelItems(t, key, index);
            // A blank child gives the model node something to expand until Qvb_TreeAddShapes lists
            // the real shapes. Its key starts with S, so that function removes it along with old
            // shape nodes. Model 5 gives SH0_5, without an M, so Qvb_TreeFindShapeNode does not
            // take it for shape 0.
            if (t.childCount(position) == 0 && Qvi_GetShapeNum(index) > 0)
                t.add(key, QStringLiteral("SH0_") + number(index), QString(), 0);
        }
        if (row == 0)
            t.setImage(t.parent(position), 3);
    }
    if (rebuild == -1)
        addGroups(t);
    // Part nodes are brought into view while other nodes are folded, so the result shows the part
    // structure without the details of the models.
    for (int position = 1; position <= t.count(); ++position) {
        if (t.key(position).startsWith(QLatin1Char('P')))
            t.ensureVisible(position);
        else
            t.setExpanded(position, false);
    }
}

// Adds nodes for the lines of List2 that the tree does not have yet and leaves existing nodes in
// place. The first line is skipped. New nodes come without item nodes, and the root is selected at
// the end.
void Qvb_TreeMergeNodes() {
    Lev_WindowForm* form = Lev_WindowForm::current();
    if (!form)
        return;
    KeyedTree& t = form->tree();
    QListWidget* list = form->List2();
    for (int row = 1; row < list->count(); ++row) {
        const QByteArray raw = rawLine(list, row);
        const LevelLine line =
            Qvb_SplitLevelLine(std::string_view(raw.data(), std::size_t(raw.size())));
        if (!Qvb_TreeNodeAbsent(line.parentKey, line.ownKey))
            continue;
        const bool model = line.ownKey.startsWith(QLatin1Char('M'));
        QString key = line.ownKey;
        int image = line.children != 0 ? 3 : 2;
        if (model) {
            key += QStringLiteral("_") + number(ModelNodeCounter++);
            image = 4;
        }
        const int position = t.add(line.parentKey, key, line.name, image);
        if (position > 0 && row == 1)
            t.setImage(t.parent(position), 3);
    }
    for (int position = 1; position <= t.count(); ++position) {
        if (t.key(position).startsWith(QLatin1Char('M')))
            t.ensureVisible(position);
        else
            t.setExpanded(position, false);
    }
    t.select(1);
}

void Qvb_TreeAddShapes() {
    KeyedTree* t = tree();
    if (!t)
        return;
    // Lists the shapes of the selected model node anew; with a shape node selected, the list of
    // its model is renewed. Part nodes, groups, items and link copies return early.
    const int selected = t->selected();
    const QString key = t->key(selected);
    // A link copy or a shape's anchor or inline item has no shapes of its own to list.
    static const QStringList stops = {
        QStringLiteral("LT"), QStringLiteral("LP"), QStringLiteral("WP"), QStringLiteral("DP"),
        QStringLiteral("FP"), QStringLiteral("RP"), QStringLiteral("TM"), QStringLiteral("CM"),
        QStringLiteral("AM"), QStringLiteral("IM"), QStringLiteral("OM"), QStringLiteral("ST"),
        QStringLiteral("SC"), QStringLiteral("SA"), QStringLiteral("SI"), QStringLiteral("&")};
    if (selected == 0 || Qvb_TreeGetSelectedKind() == 2)
        return;
    for (const QString& stop : stops)
        if (key.startsWith(stop))
            return;
    // The model and the target's key are read before the removal below, which may take away the
    // selected shape node itself.
    const int32_t model = Qvb_TreeGetSelectedIndex();
    const int target = key.startsWith(QStringLiteral("SH")) ? t->parent(selected) : selected;
    const QString targetKey = t->key(target);
    if (target == 0)
        return;
    // The marked part nodes stay marked where they are: removing the shape nodes moves every
    // later position down, and the new shape nodes come last.
    auto keyAt = [t](int32_t position) {
        return position > 0 && position <= t->count() ? t->key(position) : QString();
    };
    const QString layerKey = keyAt(MarkedLayerNode), partsKey = keyAt(MarkedPartsNode);
    // Keys are collected first and removed afterwards, since each removal shifts positions.
    // Children whose keys do not start with S, such as the attribute item, stay.
    QStringList gone;
    for (int child : t->children(target))
        if (t->key(child).startsWith(QLatin1Char('S')))
            gone.push_back(t->key(child));
    for (const QString& child : gone)
        t->remove(t->find(child));
    // The colour list is loaded again before the shape nodes are made, because their colour items
    // take the names from it.
    if (PartsHost* window = partsHost())
        window->Col_LoadColorList();
    const int32_t shapes = Qvi_GetShapeNum(model);
    for (int32_t i = 0; i < shapes; ++i)
        addShapeNode(*t, targetKey, model, i,
                     SelectionState.model == model && SelectionState.shape == i);
    // The kept keys are turned back into positions. If the marked part was at 9 and three shape
    // nodes before it went, its key now finds it at 6.
    if (!layerKey.isEmpty())
        MarkedLayerNode = t->find(layerKey);
    if (!partsKey.isEmpty())
        MarkedPartsNode = t->find(partsKey);
}

// Adds the node of a shape just created, and first its model's node when ShapeModelExisted is 0,
// meaning the model was made together with the shape. SelectionState must already name the new
// model and shape.
void Qvb_TreeAddModelNode(int32_t part) {
    KeyedTree* t = tree();
    if (!t)
        return;
    const int32_t model = SelectionState.model;
    if (ShapeModelExisted == 0) {
        EngineString name;
        Qvi_GetModelName(model, name.ref());
        const QString parent = partKey(part);
        t->add(parent,
               QStringLiteral("M") + number(model) + QStringLiteral("_") +
                   number(ModelNodeCounter++),
               name.text(), 4);
        // The parent now has a child and gets the image for that; the root is left out because it
        // has an image of its own.
        if (part != 0)
            t->setImage(t->find(parent), 3);
    }
    const int node = Qvb_TreeFindNode(1, model);
    if (node < 0)
        return;
    addShapeNode(*t, t->key(node), model, SelectionState.shape, false);
}

// ---- Keeping in step ---------------------------------------------------------------------

void Qvb_TreeMarkParts(int32_t layer, int32_t parts) {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    // The old layer mark is taken back first. The part number is read from the node's key, because
    // a hidden part returns to image 19 and not to a plain one.
    if (MarkedLayerNode != -1 && MarkedLayerNode <= t->count()) {
        const int32_t part = keyNumber(QStringView(t->key(MarkedLayerNode)).mid(1));
        t->setImage(MarkedLayerNode, partHidden(part) ? 19 : plainPartImage(*t, MarkedLayerNode));
        MarkedLayerNode = -1;
    }
    MarkedPartsNode = -1;
    if (layer == -1 && parts == -1)
        return;
    // A value of -1 means there is nothing to mark, so it counts as placed from the start and the
    // loop can stop as soon as the other is found.
    bool layerPlaced = layer == -1, partsPlaced = parts == -1;
    for (int position = 1; position <= t->count(); ++position) {
        const QString key = t->key(position);
        if (!key.startsWith(QLatin1Char('P')))
            continue;
        const int32_t part = keyNumber(QStringView(key).mid(1));
        // Parts with child nodes, item nodes included, and the root use the larger image pair.
        // With layer 0 and selected part 3 without children, P0 gets image 7 and P3 gets 6. If
        // both are the same part, the selection image is set last and stays.
        const bool big = t->childCount(position) > 0 || part == 0;
        if (part == layer) {
            t->setImage(position, partHidden(part) ? 19 : (big ? 7 : 5));
            MarkedLayerNode = position;
            layerPlaced = true;
        }
        if (layerPlaced && partsPlaced)
            break;
        if (part == parts) {
            t->setImage(position, partHidden(part) ? 19 : (big ? 8 : 6));
            MarkedPartsNode = position;
            partsPlaced = true;
        }
        if (layerPlaced && partsPlaced)
            break;
    }
}

// Gives the selected shape and part their plain images back. It has to run while SelectionState
// still holds the old selection, as that is how the nodes are found.
void Qvb_TreeUnmarkSelection() {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    const SelectionStateRecord& s = SelectionState;
    if (s.model != -1 && s.shape != -1) {
        const int node = Qvb_TreeFindShapeNode(s.model, s.shape);
        if (node > 0)
            t->setImage(node, 20 + Qvi_GetShapeType(s.model, s.shape));
    }
    if (s.parts != -1) {
        const int node = Qvb_TreeFindNode(0, s.parts);
        if (node > 0)
            t->setImage(node, plainPartImage(*t, node));
    }
}

// The counterpart of Qvb_TreeUnmarkSelection for shapes: it puts the selected image, base 33, on
// the node. A shape that is not listed at the moment has no node and is passed over.
void Qvb_TreeSetShapeIcon() {
    KeyedTree* t = shownTree();
    const SelectionStateRecord& s = SelectionState;
    if (!t || s.model == -1 || s.shape == -1)
        return;
    const int node = Qvb_TreeFindShapeNode(s.model, s.shape);
    if (node > 0)
        t->setImage(node, 33 + Qvi_GetShapeType(s.model, s.shape));
}

// Takes the name from the engine, so the engine's part must have been renamed before this is
// called.
void Qvb_TreeSetPartName() {
    KeyedTree* t = shownTree();
    if (!t || SelectionState.parts == -1)
        return;
    EngineString name;
    Qvi_GetPartsName(SelectionState.parts, name.ref());
    const int node = Qvb_TreeFindNode(0, SelectionState.parts);
    if (node > 0)
        t->setText(node, name.text());
}

namespace {
// Has the engine write the levels of the selected part to the temporary file and loads them into
// List2, ready for Qvb_TreeBuildNodes. SelectionState.parts must therefore be the part to add.
void readSelectedPartLevels() {
    EngineString path(levelFilePath());
    Qvi_PartsDirInfFileOut(SelectionState.parts, path.ref());
    Qvb_ReadLevelFile();
}
} // namespace

// Adds the branch of the selected part under the current layer. The marks are set after the build,
// when the new part has a node to carry one.
void Qvb_TreePartAdded() {
    if (!shownTree())
        return;
    readSelectedPartLevels();
    Qvb_TreeBuildNodes(0, 0);
    Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
}

void Qvb_TreePartAddedUnder(int32_t part) {
    if (!shownTree())
        return;
    readSelectedPartLevels();
    // Qvb_TreeBuildNodes takes the current layer as the parent of the first line, so the layer is
    // switched to the given part for that call and then put back.
    const int32_t layer = CurrentLayerPart;
    CurrentLayerPart = part;
    Qvb_TreeBuildNodes(0, 0);
    CurrentLayerPart = layer;
}

// Adds a single node without reading the level file, which suffices for a new part with nothing in
// it yet.
void Qvb_TreeAddPartNode(int32_t parent, int32_t part, const QString& name) {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    t->add(partKey(parent), partKey(part), name, 2);
    t->setImage(t->find(partKey(parent)), 3);
}

// Takes the selected part's branch out of the tree, so SelectionState.parts must still name the
// removed part. The marks are cleared before the removal, while their positions are still right.
void Qvb_TreePartRemoved() {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    const int node = t->find(partKey(SelectionState.parts));
    if (node == 0)
        return;
    Qvb_TreeMarkParts(-1, -1);
    const QString parentKey = t->key(t->parent(node));
    t->remove(node);
    // The parent is looked up again by key because the removal may have shifted it. Left without
    // children it gets the leaf image; the test for more than 1 spares the root at position 1.
    const int parent = t->find(parentKey);
    if (parent > 1 && t->childCount(parent) == 0)
        t->setImage(parent, 2);
    Qvb_TreeUpdateMenus(0);
}

// Expects ShapeModelExisted to tell whether the shape went into an existing model. A new model
// gets its node first; then, if the layer's model node is selected, its shapes are listed again.
void Qvb_TreeShapeAdded() {
    KeyedTree* t = shownTree();
    if (!t)
        return;
    if (ShapeModelExisted == 0)
        Qvb_TreeAddModelNode(CurrentLayerPart);
    Qvb_TreeMarkParts(CurrentLayerPart, SelectionState.parts);
    if (selectedIsLayerModel(*t))
        Qvb_TreeAddShapes();
    // The flag describes one creation, so it goes back to 0 once used.
    ShapeModelExisted = 0;
}

void Qvb_TreeShapeEdited() {
    if (SelectionState.model == -1 && SelectionState.shape == -1)
        return;
    Qvb_TreeShapeAdded();
}

// Shapes are listed again just when the layer's model node is selected, since Qvb_TreeAddShapes
// works on the selected node.
void Qvb_TreeShapeRemoved() {
    KeyedTree* t = shownTree();
    if (t && selectedIsLayerModel(*t))
        Qvb_TreeAddShapes();
}

void Qvb_TreeLightRemoved(int16_t light) {
    removeByKey(QStringLiteral("LT") + number(light));
}

void Qvb_TreeViewRemoved(int32_t view) {
    removeByKey(QStringLiteral("LP") + number(view));
}

void Qvb_TreeWalkRemoved(int32_t row) {
    removeByKey(QStringLiteral("WP") + number(row));
}

// Brings back the last deleted shape (ClipboardKind 1) or part (2), selects it and adds it to the
// tree. While the window is not shown it returns before touching the scene.
void Qvb_UndoDelete() {
    if (!shownTree())
        return;
    Mdl_DeselectAll();
    SelectionStateRecord& s = SelectionState;
    // A shape needs a model to return to. If the parent part no longer has one, a model is created
    // for it, and ShapeModelExisted records which case applied so that Qvb_TreeShapeAdded knows
    // whether to add a model node.
    if (ClipboardKind == 1) {
        s.model = Qvi_GetPartsModelIndex(UndoParentPart);
        if (s.model == -1) {
            s.model = Qvi_CreateModel();
            Qvi_AddModel(CurrentLayerPart, s.model);
            ShapeModelExisted = 0;
        } else {
            ShapeModelExisted = 1;
        }
        s.shape = Qvi_ShowShape(1);
        // The engine gives the shape back to the model it was deleted from; when that model is
        // gone nothing came back, and a model made for it is taken away again.
        if (s.shape < 0) {
            if (ShapeModelExisted == 0) {
                Qvi_DivorceModel(CurrentLayerPart);
                Qvi_DeleteModel(s.model);
            }
            s.model = s.shape = -1;
            ShapeModelExisted = 0;
            Qvb_ApplyUiState(UiMode::Selecting);
            Qvb_RedrawViews();
            return;
        }
        Qvi_SelectShape(s.model, s.shape);
        // The three handle switches are read from the shape and passed on to the engine's current
        // handles, so the restored shape keeps its own locks.
        int32_t move = 7, rotate = 7, size = 7;
        Qvi_GetShapeHandleControlSW(s.model, s.shape, &move, &rotate, &size);
        Qvi_SetHandleControlSW(move, rotate, size);
        s.shapeType = int16_t(Qvi_GetShapeType(s.model, s.shape));
        s.newShape = 0;
        Qvb_TreeShapeAdded();
        Qvb_ApplyUiState(UiMode::ShapeSelected);
    } else if (ClipboardKind == 2) {
        s.parts = Qvi_ShowParts(1);
        Qvi_SelectParts(s.parts);
        Qvb_ApplyPartHandles(s.parts);
        if (UndoParentPart == -1)
            Qvb_TreePartAdded();
        else
            Qvb_TreePartAddedUnder(UndoParentPart);
        // The deletion can have recorded a layer to go back to. The selected part is saved across
        // that move and written back, so the restored part is still the selected one for the calls
        // below. Setting -1 keeps the move from happening twice.
        if (UndoLayerPart != -1) {
            const int32_t parts = s.parts;
            Mai_DispSelectLevel(UndoLayerPart);
            UndoLayerPart = -1;
            s.parts = parts;
        }
        relistLayers();
        Qvb_ApplyUiState(UiMode::PartSelected);
    }
    Qvb_RedrawViews();
}

// ---- Menu state ----------------------------------------------------------------------------

int32_t Qvb_CheckChildParts(int32_t parent, int32_t part) {
    // Three answers: 0 when both are the same part, -1 when part is a direct child of parent, and
    // 1 otherwise. A grandchild gives 1, as deeper levels are not searched.
    if (parent == part)
        return 0;
    const int32_t children = Qvi_GetChildPartsNum(parent);
    for (int32_t k = 0; k < children; ++k)
        if (Qvi_GetChildPartsIndex(parent, k) == part)
            return -1;
    return 1;
}

namespace {

// Short forms for setting groups of menu items by name. A name the window does not know is
// skipped, so a misspelt one has no effect and raises no error.
class MenuState {
public:
    explicit MenuState(Lev_WindowForm& form) : f(form) {}
    void enable(std::initializer_list<const char*> names, bool on) {
        for (const char* name : names)
            if (QAction* a = f.item(QString::fromLatin1(name)))
                a->setEnabled(on);
    }
    void show(std::initializer_list<const char*> names, bool on) {
        for (const char* name : names)
            if (QAction* a = f.item(QString::fromLatin1(name)))
                a->setVisible(on);
    }
    void check(const char* name, bool on) {
        if (QAction* a = f.item(QString::fromLatin1(name)))
            a->setChecked(on);
    }
    Lev_WindowForm& f;
};

// Locked means that none of the three handle kinds has a switch left on. Callers start the values
// at 7, so a call that fills in nothing shows as unlocked.
bool locked(int32_t move, int32_t rotate, int32_t size) {
    return move == 0 && rotate == 0 && size == 0;
}

} // namespace

// Sets which menu items are shown, enabled and checked for the selected node, with one branch each
// for shapes, parts, models and the rest. A nonzero shapeFlag forces the shape branch; a key
// starting with S sets it to 1, and the value is returned to the caller.
int16_t Qvb_TreeUpdateMenus(int16_t shapeFlag) {
    Lev_WindowForm* form = Lev_WindowForm::current();
    if (!form)
        return shapeFlag;
    KeyedTree& t = form->tree();
    MenuState m(*form);
    const int selected = t.selected();
    const QString key = t.key(selected);
    if (key.startsWith(QLatin1Char('S')))
        shapeFlag = 1;
    m.enable({"NameEdit"}, true);
    m.enable({"MoveUpMenu"}, CurrentLayerPart != 0);
    // Commands that open an editor are held back while a shape or part dialog is open. Pasting
    // needs both the matching clipboard kind and a filled engine buffer.
    const bool noDialog = OpenShapeDialog == -1 && PartDialogKind == 0;
    const bool shapePaste = ClipboardKind == 1 && Qvi_CheckShapeBuffer() == 1;
    const bool partPaste = ClipboardKind == 2 && Qvi_CheckPartsBuffer() == 1;
    const bool ownerIsLayer = Qvb_TreeGetParentParts() == CurrentLayerPart;

    if (shapeFlag != 0) {
        const QString two = key.left(2);
        const bool shapeNode = two == QStringLiteral("SH");
        const bool shapeItem = two == QStringLiteral("ST") || two == QStringLiteral("SC") ||
                               two == QStringLiteral("SA") || two == QStringLiteral("SI");
        m.enable({"LInkCopy", "PartsWindow", "CreateChildPartsMenu"}, false);
        m.enable({"Paste"}, shapePaste);
        m.enable({"Copy", "PartsCut", "DeleteMenu", "NameEdit"}, !shapeItem);
        m.show({"ShapeEdit"}, !shapeItem);
        if (!shapeItem)
            m.enable({"ShapeEdit"}, ownerIsLayer && noDialog);
        m.enable({"PartsSelect"}, !shapeItem && ownerIsLayer);
        // PartsAttri2 and PartsAttri share one place in the menu: a shape node shows the first, a
        // shape item the second, so one of them is visible at a time.
        m.show({"PartsAttri2"}, shapeNode);
        if (shapeNode)
            m.enable({"PartsAttri2"}, true);
        m.show({"PartsAttri"}, !shapeNode);
        if (!shapeNode)
            m.enable({"PartsAttri"}, noDialog);
        if (shapeNode) {
            m.show(
                {"SetColorMenu", "SetTextureMenu", "VrmlAnchorMenu", "VRMLInlineMenu", "LockMenu"},
                true);
            m.enable({"SetColorMenu", "SetTextureMenu"}, noDialog);
            m.show({"SetAttributeMenu", "SetObjectMenu", "ModelActionMenu", "SetDispMenu",
                    "SetPositionMenu", "RuteMenu", "SenserMenu", "AddPartsToListMenu"},
                   false);
            const int32_t model = Qvb_TreeGetSelectedIndex();
            const int32_t shape = Qvb_TreeGetSelectedShape();
            // The numbers come from the key, and the shape may have gone from the model since the
            // node was made, so the range is checked before the engine is asked.
            if (shape >= 0 && shape < Qvi_GetShapeNum(model)) {
                int32_t move = 7, rotate = 7, size = 7;
                Qvi_GetShapeHandleControlSW(model, shape, &move, &rotate, &size);
                m.check("LockMenu", locked(move, rotate, size));
            }
        }
    } else if (key.startsWith(QLatin1Char('P'))) {
        const bool root = key == QStringLiteral("P0");
        const int32_t part = Qvb_TreeGetSelectedIndex();
        m.enable({"CreateChildPartsMenu"}, true);
        m.enable({"Paste"}, partPaste || shapePaste);
        m.enable({"Copy", "LInkCopy", "PartsAttri", "PartsCut", "DeleteMenu", "PartsAttri2"},
                 !root);
        // A part can be selected just when it is a direct child of the current layer; the root,
        // the layer itself and deeper parts are ruled out.
        m.enable({"PartsSelect"}, !root && Qvb_CheckChildParts(CurrentLayerPart, part) == -1);
        m.show({"ShapeEdit", "PartsAttri", "SetColorMenu", "SetTextureMenu", "VrmlAnchorMenu",
                "VRMLInlineMenu", "SetAttributeMenu", "SetObjectMenu", "ModelActionMenu"},
               false);
        m.enable({"PartsWindow"}, part != CurrentLayerPart);
        m.show({"PartsAttri2", "SetPositionMenu", "RuteMenu", "AddPartsToListMenu", "SetDispMenu",
                "LockMenu"},
               true);
        m.enable({"SetPositionMenu"}, noDialog && ownerIsLayer);
        m.show({"SenserMenu"}, part == CurrentLayerPart);
        int32_t value = 0;
        Qvi_GetPartsLayerDispSW(part, &value);
        m.check("AddPartsToListMenu", value == 1);
        value = 0;
        Qvi_GetPartsDisp(part, &value);
        m.check("SetDispMenu", value == 1);
        int32_t move = 7, rotate = 7, size = 7;
        Qvi_GetPartsHandleControlSW(part, &move, &rotate, &size);
        m.check("LockMenu", locked(move, rotate, size));
        form->Label2(0)->setText(t.text(selected));
        form->Label2(1)->clear();
    } else if (key.startsWith(QLatin1Char('M'))) {
        m.show({"LockMenu"}, false);
        m.enable({"PartsWindow", "CreateChildPartsMenu", "PartsAttri", "Copy", "LInkCopy",
                  "DeleteMenu", "Paste", "PartsCut", "PartsSelect"},
                 false);
        form->Label2(1)->setText(t.text(selected));
        // Selecting a model node is what fills in its shapes, replacing the blank placeholder that
        // Qvb_TreeBuildNodes left there.
        Qvb_TreeAddShapes();
        m.show({"VrmlAnchorMenu", "VRMLInlineMenu", "SetAttributeMenu", "SetObjectMenu",
                "ModelActionMenu", "PartsAttri2"},
               true);
        m.show({"SetColorMenu", "SetTextureMenu", "ShapeEdit", "PartsAttri", "SetDispMenu",
                "SetPositionMenu", "RuteMenu", "SenserMenu"},
               false);
        m.enable({"NameEdit"}, true);
    } else {
        m.enable({"NameEdit", "DeleteMenu"}, false);
        bool attri = true;
        // Decides whether the node has something to edit. Group headings and link copies do not. A
        // placement item needs its part to lie directly in the current layer, a sensor item needs
        // its part to be that layer: with layer 2 holding part 5, DP5 and FP2 are enabled but FP5
        // is not. Walk entries can also be renamed.
        const QChar lead = key.isEmpty() ? QChar() : key[0];
        const QString layerKey = partKey(CurrentLayerPart);
        if (!QStringLiteral("DFRTCAIOLW").contains(lead) || lead.isNull())
            attri = false;
        else if (key == QStringLiteral("LP") || key == QStringLiteral("LT") ||
                 key == QStringLiteral("WP"))
            attri = false;
        else if (key.startsWith(QStringLiteral("DP")))
            attri = t.key(t.parent(t.parent(selected))) == layerKey;
        else if (key.startsWith(QStringLiteral("FP")))
            attri = t.key(t.parent(selected)) == layerKey;
        else if (lead == QLatin1Char('W'))
            m.enable({"NameEdit"}, true);
        m.enable({"PartsAttri"}, attri);
        m.enable({"PartsWindow", "CreateChildPartsMenu", "Copy", "LInkCopy", "Paste", "PartsCut",
                  "PartsSelect"},
                 false);
        form->Label2(1)->clear();
        m.show({"PartsAttri2"}, false);
        m.show({"PartsAttri"}, true);
    }
    return shapeFlag;
}
