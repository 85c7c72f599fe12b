// The behaviour side of a VRML world: sound nodes, the three scripts that carry the logic of
// moving parts and sensor switches, and the routes that wire touch sensors, proximity sensors,
// timers and interpolators to them. The script logic lives outside the engine, in compiled
// classes (JAVA option) or in prototype files below the program folder that are copied into
// each file that needs them.
#include "base/cnumber.h"
#include "base/error.h"
#include "base/vrmlstream.h"

#include "model/action.h"
#include "model/anchor.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/sensor.h"

#include "msgbox/msgbox.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// One script type as it appears in a world. The name serves three ends: the prototype file's base
// name, the node type in the DEF line and the base name of the .class file. The interface lines
// end at a null pointer, which writeScriptNode relies on to stop, so the 20 places hold at most 19
// lines.
struct ScriptKind {
    const char* name;
    const char* interfaceLines[20];
};

// Interfaces of PLN_Action1 (a moving part), PLN_Action2 (a sensor switch) and PLN_Action3 (a
// part started through routes), as the Script nodes of the JAVA option declare them.
const ScriptKind kScripts[3] = {
    {"PLN_Action1",
     {"eventIn  SFBool  clicked", "eventIn  SFBool  routed", "eventIn  SFTime  startTime",
      "eventIn  SFTime  enterTime", "eventIn  SFTime  exitTime", "eventIn  SFTime  goStopTime",
      "eventIn  SFTime  reStopTime", "eventIn  SFTime  set_timerEnabled",
      "eventIn  SFFloat set_goStopTime", "eventIn  SFFloat set_reStopTime",
      "eventOut SFTime  goTime", "eventOut SFTime  reTime", "eventOut SFTime  goStopedTime",
      "eventOut SFTime  reStopedTime", "eventOut SFBool  enabled", "eventOut SFBool  actionRouted",
      nullptr}},
    {"PLN_Action2",
     {"eventIn  SFTime  enterTime", "eventIn  SFTime  exitTime", "eventOut SFInt32 switchDisp",
      nullptr}},
    {"PLN_Action3",
     {"eventIn  SFBool  routed", "eventIn  SFTime  sensorTime", "eventOut SFBool  actionRouted",
      "eventOut SFTime  routedTime", nullptr}},
};

// Takes integers only, for a line of 255 bytes at most. Text of open length, such as a url, is
// appended to the result by the caller, as writeSound does.
std::string formatted(const char* format, int a, int b = 0, int c = 0, int d = 0) {
    char line[256];
    qvnum::format(line, sizeof line, format, a, b, c, d);
    return line;
}

bool optionSet(int32_t bit) {
    return (vrmlOptionWord() & bit) != 0;
}

// The model of a parts, or null.
const Qvc_Model* modelOfParts(int32_t parts) {
    const Qvc_Parts* p = getParts(parts);
    return p ? getModel(p->modelIndex) : nullptr;
}

const Qvc_Action* actionOfParts(int32_t parts) {
    const Qvc_Model* m = modelOfParts(parts);
    return m ? m->action : nullptr;
}

// Decides which script suits a part. With keys and a pass length above 0 there is movement to
// time, while a null action, one without keys or one of length 0 counts as instant and is started
// through the routed script or its sound.
bool hasDuration(const Qvc_Action* a) {
    return a && a->keyCount() > 0 && a->passLength() > 0.0f;
}

// A slot sounds only when the action's sound as a whole is on, the slot itself is on and a file is
// named.
bool slotOnWithFile(const Qvc_Action* a, int32_t slot) {
    return a && a->soundSwitch() == 1 && a->slotSwitch(slot) == 1 && a->soundFile(slot) != nullptr;
}

// A url as it stands in a VRML file: '/' separators, escaped.
std::string urlText(std::string url) {
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // The second byte of a CP932 character can be 0x5C, the code of a backslash, as in 0x83
        // 0x5C. Both bytes are therefore copied together, or the character would be torn by the
        // change to '/'. A lead byte at the very end has no partner and is copied alone.
        if (qvtext::isLeadByte(c) && i + 1 < url.size()) {
            out += url[i];
            out += url[++i];
        } else {
            out += c == '\\' ? '/' : url[i];
        }
    }
    return vrmlString(out);
}

} // namespace

// ---- Sounds ---------------------------------------------------------------------------------

int32_t Qvc_VrmlStream::writeSound(int32_t slot, int32_t parts, const char* fileName) {
    const char* name = fileName ? fileName : "";
    const std::string relative = nameBehindSearchPath(name);
    const std::string url = urlText(makeRelativeUrl(relative.c_str(), vrmlSoundFolder()));
    std::string line =
        formatted("Sound { source DEF Sound%d_P%d AudioClip { url [\"", int(slot), int(parts));
    // A stream with a number other than 0 gets its url from one folder further up. writeScriptNode
    // does the same for class files, so the two must change together.
    if (number() != 0)
        line += "../";
    line += url;
    // With the minimum and maximum ranges equal there is no fading: the sound has full strength
    // out to 10000 and is silent beyond. The DEF name belongs to the AudioClip rather than the
    // Sound node, because the routes below address its startTime.
    line += "\"] } maxBack 10000 maxFront 10000 minBack 10000 minFront 10000}\n";
    return writeLine(line.c_str());
}

// ---- Scripts --------------------------------------------------------------------------------

void Qvc_VrmlStream::resetPrototypeFlags() {
    // A prototype is known only inside the VRML file that declares it, so a new file has to start
    // with these flags cleared. Clearing the failure flags also lets a missing prototype be
    // reported once more.
    std::fill(std::begin(prototypeCopied_), std::end(prototypeCopied_), 0);
    std::fill(std::begin(prototypeFailed_), std::end(prototypeFailed_), 0);
}

// Copies the prototype of script kind 1 to 3 into the stream unless it is there already, and tells
// whether an instance may follow. VRML wants the declaration ahead of its first use, so the call
// has to come before the DEF line is written.
bool Qvc_VrmlStream::ensurePrototype(int32_t kind) {
    const std::size_t k = static_cast<std::size_t>(kind - 1);
    if (prototypeCopied_[k])
        return true;
    if (prototypeFailed_[k])
        return false;
    const std::string path =
        qvpath::join(programFolder(), std::string("script/vs/") + kScripts[k].name + ".wrl");
    FILE* file = qvpath::openFile(path, "rb");
    if (!file) {
        // One message per file and script: every part that moves would repeat it otherwise.
        prototypeFailed_[k] = 1;
        static const std::string text = qvtext::sj("ファイルオープンできません。");
        qvmsgbox::show((text + path).c_str(), kEngineBoxTitle, QV_MB_OK);
        return false;
    }
    // Line by line; comment lines (the prototype file's own header) are left out.
    std::string line;
    // Kept as int so that a byte 0xFF in the text is not taken for EOF.
    int c;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        while ((c = std::fgetc(file)) != EOF && c != '\n')
            line += static_cast<char>(c);
        atEnd = c == EOF;
        // A file that ends in a line break leaves an empty last line, which is dropped here. A
        // last line without a break still has text and goes on to be written.
        if (atEnd && line.empty())
            break;
        // The file is opened in binary mode, so the carriage return of a CR LF pair is still there
        // and is removed by hand.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        line += '\n';
        writeRaw(line.c_str());
    }
    std::fclose(file);
    prototypeCopied_[k] = 1;
    return true;
}

// Writes one script in either form: an instance of the copied prototype, or with the JAVA option a
// full Script node with interface, fields and class url. The fields come as "name value name
// value" with single spaces. The prototype form takes them as they stand, the other splits them,
// so each name needs exactly one value.
void Qvc_VrmlStream::writeScriptNode(int32_t kind, const std::string& name,
                                     const std::string& fields) {
    const ScriptKind& script = kScripts[kind - 1];
    if (!optionSet(kVrmlOptionJava)) {
        // Without its prototype the instance would name an unknown node type, so the node is left
        // out.
        if (!ensurePrototype(kind))
            return;
        const std::string line = "DEF " + name + " " + script.name + " { " +
                                 (fields.empty() ? std::string() : fields + " ") + "}\n";
        writeLine(line.c_str());
        return;
    }
    writeLine(("DEF " + name + " Script {\n").c_str());
    raiseDepth();
    for (const char* const* l = script.interfaceLines; *l; ++l)
        writeLine((std::string(*l) + "\n").c_str());
    // The fields as "field SFInt32  <name> <value>" lines.
    std::size_t at = 0;
    // Each round takes the text up to the second space. "actionType 2 repeatNum 5" gives
    // "actionType 2" (places 0 to 11), then starts at 13 and finds no second space, so the rest,
    // "repeatNum 5", is the last field.
    while (at < fields.size()) {
        std::size_t end = fields.find(' ', fields.find(' ', at) + 1);
        if (end == std::string::npos)
            end = fields.size();
        writeLine(("field SFInt32  " + fields.substr(at, end - at) + "\n").c_str());
        at = end + 1;
    }
    // Declared apart from the passed fields, since those also go into the prototype instance and
    // the counter does not.
    if (kind == 1)
        writeLine("field SFInt32  repeatCnt 0\n");
    const std::string classFile = std::string(script.name) + ".class";
    std::string url;
    if (vrmlOutputFolder()[0] != '\0') {
        url = urlText(makeRelativeUrl(classFile.c_str(), vrmlOutputFolder()));
        if (number() != 0)
            url = "../" + url;
    } else {
        url = classFile;
    }
    writeLine(("url \"" + url + "\"\n").c_str());
    lowerDepth();
    writeLine("}\n");
}

int32_t Qvc_VrmlStream::writeActionScript(int32_t parts, int32_t type, int32_t repeat) {
    if (!optionSet(kVrmlOptionAction))
        return 0;
    writeScriptNode(1, formatted("DoAnim_P%d", int(parts)),
                    formatted("actionType %d repeatNum %d", int(type), int(repeat)));
    return 0;
}

int32_t Qvc_VrmlStream::writeRoutedActionScript(int32_t parts) {
    if (!optionSet(kVrmlOptionAction))
        return 0;
    // One instance per file: a part that several parts start is routed to a single node.
    if (std::find(routedScripts_.begin(), routedScripts_.end(), parts) != routedScripts_.end())
        return 0;
    routedScripts_.push_back(parts);
    writeScriptNode(3, formatted("DoAnim_P%d", int(parts)), std::string());
    return 0;
}

int32_t Qvc_VrmlStream::writeRoutedActionScripts(int32_t parts) {
    const Qvc_Parts* p = getParts(parts);
    if (!p)
        return 0;
    // Targets that no longer exist are passed over, and so are those with a duration:
    // writeActionScript uses the same DoAnim_P name, and a second node under it would make the
    // routes ambiguous.
    for (int32_t r = 0; r < p->routeCount; ++r) {
        const int32_t target = p->routes[r];
        if (!getParts(target) || hasDuration(actionOfParts(target)))
            continue;
        writeRoutedActionScript(target);
    }
    return 0;
}

int32_t Qvc_VrmlStream::writeSwitchScript(int32_t target, int32_t owner, int32_t sensor,
                                          int32_t kind) {
    if ((kind != 2 && kind != 3) || !optionSet(kVrmlOptionProximitySensor))
        return 0;
    // writeSensorRoutes builds this name again from its own arguments. Both places must agree to
    // the letter, with the owner here equal to the part number given there, or the routes point at
    // nothing.
    const std::string name = target >= 0 ? formatted("PSwitchDisp_P%d%d", int(target), int(sensor))
                                         : formatted("PSwitchDisp_M%d%d", int(owner), int(sensor));
    writeScriptNode(2, name, formatted("switchType %d", int(kind)));
    return 0;
}

// ---- Routes ---------------------------------------------------------------------------------

int32_t Qvc_VrmlStream::writeClickRoutes(int32_t target, int32_t parts, int32_t model,
                                         int32_t route) {
    if (!optionSet(kVrmlOptionAction))
        return 0;
    const Qvc_Model* own = getModel(model);
    // The touch sensor is wired once, with the part's first route, however many routes follow. A
    // part with an action of its own is left out, as the moving part's script has no sensorTime
    // input.
    if (route == 0 && (!own || !own->action))
        writeLine(formatted("ROUTE Clicker_P%d.touchTime TO DoAnim_P%d.sensorTime\n", int(parts),
                            int(parts))
                      .c_str());
    writeLine(
        formatted("ROUTE DoAnim_P%d.actionRouted TO DoAnim_P%d.routed\n", int(parts), int(target))
            .c_str());
    const Qvc_Action* aimed = actionOfParts(target);
    // routedTime is an output of PLN_Action3 alone, the script of a target without duration. Such
    // a target has no movement to show, so the event starts its first sound directly.
    if (aimed && aimed->keyCount() > 0 && !hasDuration(aimed) && slotOnWithFile(aimed, 0))
        writeLine(formatted("ROUTE DoAnim_P%d.routedTime TO Sound0_P%d.startTime\n", int(target),
                            int(target))
                      .c_str());
    return 0;
}

int32_t Qvc_VrmlStream::writeSensorRoutes(int32_t target, int32_t parts, int32_t model,
                                          int32_t sensor, int32_t kind) {
    if (kind == 0 || !optionSet(kVrmlOptionProximitySensor) || !optionSet(kVrmlOptionAction))
        return 0;
    // The sensor's names: P with its target part, M with its own part; both numbers joined.
    const bool aimed = target >= 0;
    const int32_t named = aimed ? target : parts;
    const std::string sensorName =
        formatted(aimed ? "PSensor_P%d%d" : "PSensor_M%d%d", int(named), int(sensor));
    auto route = [this](const std::string& from, const std::string& to) {
        writeLine(("ROUTE " + from + " TO " + to + "\n").c_str());
    };

    // The sensor reports to the switch script, whose SFInt32 output sets the choice of the Switch
    // node. A route joins only fields of the same type, which is why the script stands between the
    // two.
    if (kind == 2 || kind == 3) {
        const std::string script =
            formatted(aimed ? "PSwitchDisp_P%d%d" : "PSwitchDisp_M%d%d", int(named), int(sensor));
        const std::string sw =
            formatted(aimed ? "PSwitch_P%d%d" : "PSwitch_M%d%d", int(parts), int(sensor));
        route(sensorName + ".enterTime", script + ".enterTime");
        route(sensorName + ".exitTime", script + ".exitTime");
        route(script + ".switchDisp", sw + ".set_whichChoice");
        return 0;
    }
    if (kind != 1)
        return 0;

    // An action sensor starts the scripts of its target part, or of its own part.
    const Qvc_Model* subject = aimed ? modelOfParts(target) : getModel(model);
    const std::string doAnim = formatted("DoAnim_P%d", int(named));
    // The subject decides what is wired. An action with duration gets both times in its script,
    // one without duration starts its sound on entering and on leaving, a model without action
    // passes the event on, and without a model the part's own routes decide.
    if (subject && subject->action && hasDuration(subject->action)) {
        route(sensorName + ".enterTime", doAnim + ".enterTime");
        route(sensorName + ".exitTime", doAnim + ".exitTime");
    } else if (subject && subject->action) {
        // The action writer gives such a part a start sound only when it has a file.
        if (subject->action->soundSwitch() != 1 || !subject->action->soundFile(0))
            return 0;
        const std::string sound = formatted("Sound0_P%d", int(named));
        route(sensorName + ".enterTime", sound + ".startTime");
        route(sensorName + ".exitTime", sound + ".startTime");
    } else if (subject) {
        // isActive is an SFBool, true on entering and false on leaving, and so fits the routed
        // input. The sensorTime input further down is an SFTime and takes enterTime and exitTime
        // instead.
        route(sensorName + ".isActive", doAnim + ".routed");
    } else {
        const Qvc_Parts* own = getParts(parts);
        if (own && own->routeCount > 0) {
            route(sensorName + ".enterTime", doAnim + ".sensorTime");
            route(sensorName + ".exitTime", doAnim + ".sensorTime");
        }
    }
    return 0;
}
