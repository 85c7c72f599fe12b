/*
 * Turns two fixed tables of text keys into two program-wide picture lists, one for each toolbar
 * mode. loadBarIcons fills both through BarIconList::load, which walks the keys from keysOf and
 * reads one PNG per key into a hash. Positions and counts come from the key tables and pictures
 * from the hash, so a key whose file is missing keeps its position but has no picture. Loading
 * makes pixmaps, so it must run after the QGuiApplication exists, and before list 1 is asked for
 * positions.
 */
#include "baricons.h"

#include <iterator>

namespace {

// An entry is both the lookup key and, with .png added, the file name, so a spelling such as
// rorate3ico must change together with the file and with the code that asks for it. The order
// gives the position that indexOf returns: an entry inserted in the middle moves those after it.
const char* const kStandardKeys[] = {
    "adjgrid",     "alignbck",    "aligndwn",   "alignfrt",    "alignlft",    "alignr",
    "alignup",     "alloc",       "allviw",     "allviw1",     "allviw2",     "anchor",
    "arc",         "atrtotal",    "axis",       "axisxy",      "axisxz",      "axisyz",
    "backward",    "bank",        "bankico",    "camera1",     "camera2",     "camerad",
    "cameradrg",   "camerar",     "cameraw",    "camerdrg",    "camerdrgico", "color",
    "copy",        "cparts",      "cube",       "cut",         "cylinder",    "delete",
    "desel",       "drag",        "dragbmpico", "dragbmp2ico", "dragcolico",  "dragcol2ico",
    "dragqzmico",  "dragqzm2ico", "dragmsrico", "dragwlhlico", "drgcubeico",  "drgcylinico",
    "drgfloorico", "drgpoleico",  "drgpullico", "drgrevolico", "drgringico",  "drgroofico",
    "drgspherico", "drgsweepico", "drgwallico", "dxf256",      "end",         "enlarge",
    "fast",        "floor",       "forward",    "front",       "gofast",      "goleft",
    "goright",     "gravity",     "grid",       "help",        "horzv",       "horzvico",
    "hscroll",     "init",        "inline",     "interbal",    "iwrite",      "jmpprt",
    "katamuki",    "left",        "level",      "light",       "lnkcpy",      "look",
    "lookico",     "model",       "modelact",   "move",        "moveico",     "move2",
    "moveeye",     "new",         "newparts",   "null",        "open",        "openqzs",
    "origin",      "owrite",      "parts",      "parts_m",     "parts_mb",    "parts_mr",
    "partsb",      "partsr",      "paste",      "path",        "pause",       "pcopy",
    "persv",       "play",        "plevel",     "pole",        "polygon",     "print",
    "property",    "pull",        "pwrite",     "rcopy",       "read",        "readdxf",
    "readin",      "reduce",      "revolve",    "right",       "ring",        "roof",
    "rotate",      "rotateico",   "rotate2",    "rotate3",     "rorate3ico",  "route",
    "save",        "scrol",       "scroll",     "scrollico",   "selall",      "selalld",
    "select",      "sellock",     "selock",     "selpart",     "selpartd",    "sensor",
    "setatt",      "setcol",      "setobj",     "settex",      "shade",       "shape3",
    "shape4",      "shape6",      "shape7",     "side",        "size",        "slow",
    "smtrnsp",     "smtrnspd",    "sphere",     "sweep",       "texture",     "topprt",
    "topviw",      "turnback",    "turnleft",   "turnrgt",     "twotime",     "undo",
    "up1lvl",      "upprt",       "vertv",      "vertvico",    "vscroll",     "vwrite",
    "walk",        "walkrec",     "walkstop",   "walkundo",    "wall",        "warp",
    "wlkundod",    "write",       "zoom",       "TwoSideView", "zoomico",     "zoom2",
    "zoomin",      "zoominico",   "zoomout",    "zoomoutico",  "MeasureMode", "OpenWindowMode",
};
// The order is separate from the standard table, so a position holds for one list only: arc is 12
// there and 8 here. Entries without a key keep their places so that the ones after them do not
// shift.
const char* const kExtendedKeys[] = {
    "adjgrid",
    "adjgridd",
    "allviw",
    "allviw1",
    "allviw2",
    "allviw1d",
    "allviw2d",
    "allviwd",
    "arc",
    "bank",
    "bankico",
    "camera1",
    "camerad",
    "cameradrg",
    "camerar",
    "cameraw",
    "cameradrgico",
    "cmrload",
    "cmrloadd",
    "cmrsave",
    "cmrsaved",
    "cube",
    "cubed",
    "cylindr",
    "cylindrd",
    "desel",
    "deseld",
    "drag",
    "",
    "",
    "",
    "",
    "",
    "",
    "dragd",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "DrgrevolIco",
    "DrgringIco",
    "DrgroofIco",
    "DrgspherIco",
    "DrgsweepIco",
    "DrgwallIco",
    "dxf256",
    "floor",
    "floord",
    "grid",
    "gridd",
    "horzv",
    "horzvico",
    "horzvd",
    "look",
    "LookIco",
    "lookd",
    "measure",
    "measured",
    "model",
    "move",
    "moveico",
    "moved",
    "new",
    "newd",
    "null",
    "open",
    "opend",
    "parts",
    "parts_m",
    "parts_mb",
    "parts_mr",
    "partsb",
    "partsr",
    "persv",
    "persvd",
    "pole",
    "poled",
    "polygon",
    "print",
    "printd",
    "pull",
    "pulld",
    "read",
    "readdxf",
    "readin",
    "revolve",
    "revolved",
    "ring",
    "ringd",
    "roof",
    "roofd",
    "rotate",
    "rotateico",
    "rotate3",
    "rotate3ico",
    "rotated",
    "save",
    "saved",
    "scrol",
    "scrold",
    "scrollico",
    "selall",
    "selalld",
    "select",
    "selectd",
    "selpart",
    "selpartd",
    "shade",
    "shaded",
    "smtrnsp",
    "smtrnspd",
    "sphere",
    "sphered",
    "spndwndf",
    "spndwnds",
    "spndwnsl",
    "spnupdf",
    "spnupds",
    "spnupsl",
    "sweep",
    "sweepd",
    "texture",
    "textured",
    "trnsp",
    "trnspd",
    "twoviw",
    "twoviwd",
    "undo",
    "undod",
    "vertv",
    "vertvico",
    "vertvd",
    "walk",
    "walkd",
    "walkundo",
    "wall",
    "walld",
    "wallhol",
    "wallhold",
    "wlkundod",
    "zoom",
    "zoomico",
    "zoomin",
    "zoominico",
    "zoomind",
    "zoomout",
    "zoomoutico",
    "zoomoutd",
    "cparts",
    "cpartsd",
    "jmpprt",
    "jmpprtd",
    "upprt",
    "upprtd",
    "topprt",
    "topprtd",
    "wizard",
    "wizardd",
};

QStringList listOf(const char* const* keys, std::size_t count) {
    QStringList list;
    for (std::size_t i = 0; i < count; ++i)
        list << QString::fromLatin1(keys[i]);
    return list;
}

} // namespace

const QStringList& BarIconList::keysOf(int list) {
    // Each list is built once, on the first call, and lives until the program ends, so the
    // returned reference stays valid.
    static const QStringList standard = listOf(kStandardKeys, std::size(kStandardKeys));
    static const QStringList extended = listOf(kExtendedKeys, std::size(kExtendedKeys));
    return list == 1 ? extended : standard;
}

bool BarIconList::load(const QString& folder, int list) {
    // Set before the loop because indexOf and count choose their table by it. Until this runs it
    // is 0, so BarIcon(1) would give standard positions: 12 for arc in place of 8.
    list_ = list == 1 ? 1 : 0;
    // A second load starts empty, so no picture of an earlier folder remains under a key that the
    // new folder lacks.
    pictures_.clear();
    bool all = true;
    for (const QString& key : keysOf(list_)) {
        if (key.isEmpty())
            continue;
        QPixmap picture(folder + key + QStringLiteral(".png"));
        // A file that is absent or unreadable gives a null pixmap. It is left out, so hasKey says
        // false, and the loop goes on so that the other pictures still load.
        if (picture.isNull()) {
            all = false;
            continue;
        }
        pictures_.insert(key, picture);
    }
    return all;
}

BarIconList& BarIcon(int list) {
    static BarIconList lists[2];
    return lists[list == 1 ? 1 : 0];
}

bool loadBarIcons(const QString& programDir) {
    // Both loads run before the results are combined; with && on the calls themselves, a picture
    // missing from the standard folder would leave the extended list unloaded.
    const bool standard = BarIcon(0).load(programDir + QStringLiteral("bitmap/"), 0);
    const bool extended = BarIcon(1).load(programDir + QStringLiteral("bitmap/ex/"), 1);
    return standard && extended;
}
