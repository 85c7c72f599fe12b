// The script prototypes shipped in the program folder (script/vs/PLN_Action1..3.wrl): their
// interfaces, their logic run the way a browser runs it, and worlds that copy them read by an
// independent VRML reader (tovrmlx3d of view3dscene). Also the names that anchors and inlines
// write into those worlds.
#include "base/vrmlstream.h"

#include "model/action.h"
#include "model/anchor.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/sensor.h"
#include "model/tests/enginetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kNames[3] = {"PLN_Action1", "PLN_Action2", "PLN_Action3"};

// The interfaces the engine's instances and routes rely on, line for line; "%d" is a value.
const std::vector<std::string> kInterfaces[3] = {
    {"eventIn  SFBool  clicked", "eventIn  SFBool  routed", "eventIn  SFTime  startTime",
     "eventIn  SFTime  enterTime", "eventIn  SFTime  exitTime", "eventIn  SFTime  goStopTime",
     "eventIn  SFTime  reStopTime", "eventIn  SFTime  set_timerEnabled",
     "eventIn  SFFloat set_goStopTime", "eventIn  SFFloat set_reStopTime",
     "eventOut SFTime  goTime", "eventOut SFTime  reTime", "eventOut SFTime  goStopedTime",
     "eventOut SFTime  reStopedTime", "eventOut SFBool  enabled", "eventOut SFBool  actionRouted",
     "field SFInt32  actionType %d", "field SFInt32  repeatNum %d", "field SFInt32  repeatCnt 0"},
    {"eventIn  SFTime  enterTime", "eventIn  SFTime  exitTime", "eventOut SFInt32 switchDisp",
     "field SFInt32  switchType %d"},
    {"eventIn  SFBool  routed", "eventIn  SFTime  sensorTime", "eventOut SFBool  actionRouted",
     "eventOut SFTime  routedTime"},
};

std::string programFolder() {
    return qvtest::stageDir() + "/share/quorvel";
}

std::string stagedPrototype(int k) {
    return programFolder() + "/script/vs/" + kNames[k] + ".wrl";
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> rawLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& line) {
    const std::size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const std::size_t b = line.find_last_not_of(" \t\r");
    return line.substr(a, b - a + 1);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool toolAvailable(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The independent reader accepts the world and every file it inlines.
#define EXPECT_READER_ACCEPTS(file)                                                                \
    EXPECT_EQ(qvtest::vrmlReaderComplaints(file), "") << qvtest::readText(file)

// ---- Running a prototype's script ---------------------------------------------------------------

// A browser's part, in node: the fields of the Script (defaults of the PROTO, overridden by the
// instance's values) are variables, every assignment to an eventOut is an event, and each
// eventIn calls the function of its name with the value and the time stamp. One output line
// per event: the eventOuts it sent, "name value" joined by ", "; then the fields asked for.
const char* const kDriver = R"JS(
const fs = require('fs');
const vm = require('vm');
const text = fs.readFileSync(process.argv[2], 'latin1');
const scenario = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const parse = (type, word) => {
  if (type === 'SFBool') return word === 'TRUE';
  return Number(word);
};
const iface = text.substring(text.indexOf('['), text.indexOf(']'));
const defaults = {}, eventIns = [], eventOuts = [];
for (const line of iface.split('\n')) {
  const w = line.trim().split(/\s+/);
  if (w[0] === 'eventIn') eventIns.push(w[2]);
  if (w[0] === 'eventOut') eventOuts.push(w[2]);
  if (w[0] === 'field') defaults[w[2]] = parse(w[1], w[3]);
}
const body = text.substring(text.indexOf(']'));
const sandbox = {};
for (const line of body.split('\n')) {
  const w = line.trim().split(/\s+/);
  if (w[0] !== 'field') continue;
  if (w[3] === 'IS') sandbox[w[2]] = w[4] in scenario.fields ? scenario.fields[w[4]] : defaults[w[4]];
  else sandbox[w[2]] = parse(w[1], w[3]);
}
const start = body.indexOf('"javascript:');
const code = body.substring(start + 12, body.indexOf('"', start + 1));
let sent = [];
for (const name of eventOuts) {
  let held;
  Object.defineProperty(sandbox, name, {
    get() { return held; },
    set(v) { held = v; sent.push(name + ' ' + (typeof v === 'boolean' ? (v ? 'TRUE' : 'FALSE') : v)); },
  });
}
vm.createContext(sandbox);
vm.runInContext(code, sandbox);
for (const name of eventIns)
  if (typeof sandbox[name] !== 'function') console.log('no function for eventIn ' + name);
if (typeof sandbox.initialize === 'function') vm.runInContext('initialize()', sandbox);
for (const [name, value, time] of scenario.events) {
  sent = [];
  sandbox.__value = value;
  sandbox.__time = time;
  vm.runInContext(name + '(__value, __time)', sandbox);
  console.log(sent.join(', '));
}
for (const name of scenario.show || []) console.log(name + '=' + sandbox[name]);
)JS";

struct Event {
    std::string name;
    std::string value; // JSON
    double time;
};

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

Event at(const std::string& name, double time) {
    return {name, number(time), time};
}
Event flag(const std::string& name, bool on, double time) {
    return {name, on ? "true" : "false", time};
}
Event fraction(const std::string& name, double f, double time) {
    return {name, number(f), time};
}

class PrototypeScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!toolAvailable("node"))
            GTEST_SKIP() << "node is not installed: the scripts are not run";
        qvtest::writeText(dir_.file("driver.js"), kDriver);
    }

    // The output lines of the scenario on staged prototype k.
    std::vector<std::string> run(int k, const std::string& fields, const std::vector<Event>& events,
                                 const std::vector<std::string>& show = {}) {
        std::string json = "{\"fields\": {" + fields + "}, \"events\": [";
        for (std::size_t i = 0; i < events.size(); ++i)
            json += (i ? ", [\"" : "[\"") + events[i].name + "\", " + events[i].value + ", " +
                    number(events[i].time) + "]";
        json += "], \"show\": [";
        for (std::size_t i = 0; i < show.size(); ++i)
            json += (i ? ", \"" : "\"") + show[i] + "\"";
        json += "]}";
        qvtest::writeText(dir_.file("scenario.json"), json);
        const std::string out = dir_.file("out.txt");
        const std::string command = "node '" + dir_.file("driver.js") + "' '" + stagedPrototype(k) +
                                    "' '" + dir_.file("scenario.json") + "' >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << qvtest::readText(out);
        return rawLines(qvtest::readText(out));
    }

    qvtest::TempDir dir_;
};

using Lines = std::vector<std::string>;

} // namespace

// ---- The files ---------------------------------------------------------------------------------

TEST(VrmlPrototypeFiles, StagedCopiesAreTheShippedFiles) {
    for (int k = 0; k < 3; ++k) {
        const std::string source = qvtest::sourceDir() + "/data/script/vs/" + kNames[k] + ".wrl";
        ASSERT_TRUE(fileExists(stagedPrototype(k)))
            << stagedPrototype(k) << " is not staged (build the stage_data target)";
        EXPECT_EQ(qvtest::readText(stagedPrototype(k)), qvtest::readText(source)) << kNames[k];
    }
}

TEST(VrmlPrototypeFiles, EachIsAWorldWithTheFixedInterface) {
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kNames[k]);
        const std::string path = stagedPrototype(k);
        ASSERT_TRUE(fileExists(path));
        const Lines lines = rawLines(qvtest::readText(path));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "#VRML V2.0 utf8");
        // The engine copies lines of up to 255 characters; ASCII only, no line ends of Windows.
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 255u) << line;
            EXPECT_EQ(line.find('\r'), std::string::npos) << line;
            for (const char c : line)
                EXPECT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << line;
        }
        // The PROTO's interface, between "PROTO <name> [" and "] {", skipping comments.
        const auto open =
            std::find(lines.begin(), lines.end(), "PROTO " + std::string(kNames[k]) + " [");
        ASSERT_NE(open, lines.end());
        const auto close = std::find(open, lines.end(), "] {");
        ASSERT_NE(close, lines.end());
        Lines interface;
        for (auto l = open + 1; l != close; ++l)
            if (!trimmed(*l).empty() && trimmed(*l)[0] != '#')
                interface.push_back(trimmed(*l));
        ASSERT_EQ(interface.size(), kInterfaces[k].size());
        for (std::size_t i = 0; i < interface.size(); ++i) {
            std::string pattern = kInterfaces[k][i];
            const std::size_t d = pattern.find("%d");
            if (d == std::string::npos) {
                EXPECT_EQ(interface[i], pattern);
            } else {
                EXPECT_TRUE(
                    std::regex_match(interface[i], std::regex(pattern.substr(0, d) + "-?[0-9]+")))
                    << interface[i];
            }
        }
        // Only one PROTO per file: the engine copies the file whole behind its own nodes.
        EXPECT_EQ(occurrences(qvtest::readText(path), "PROTO "), 1);
        EXPECT_READER_ACCEPTS(path);
    }
}

// ---- The logic ----------------------------------------------------------------------------------

TEST_F(PrototypeScript, SwitchShowsOrHidesWhileTheViewerIsInside) {
    const std::vector<Event> crossings = {at("enterTime", 5), at("exitTime", 6),
                                          at("enterTime", 7)};
    EXPECT_EQ(run(1, "\"switchType\": 2", crossings),
              (Lines{"switchDisp 1", "switchDisp 0", "switchDisp 1"}));
    EXPECT_EQ(run(1, "\"switchType\": 3", crossings),
              (Lines{"switchDisp 0", "switchDisp 1", "switchDisp 0"}));
    // The default of the interface is a show switch.
    EXPECT_EQ(run(1, "", {at("enterTime", 1)}), (Lines{"switchDisp 1"}));
}

TEST_F(PrototypeScript, RoutedPartPassesItsStartOn) {
    EXPECT_EQ(run(2, "",
                  {flag("routed", true, 3), flag("routed", false, 4), at("sensorTime", 7),
                   at("sensorTime", 9)}),
              (Lines{"actionRouted TRUE, routedTime 3", "", "actionRouted TRUE, routedTime 7",
                     "actionRouted TRUE, routedTime 9"}));
}

TEST_F(PrototypeScript, TypeThreeGoesOutWaitsAndComesBack) {
    // One pass each way, with the fraction routes of the arrival and stop sounds.
    EXPECT_EQ(
        run(0, "\"actionType\": 3, \"repeatNum\": 1",
            {
                at("startTime", 10), at("goStopTime", 10.02), // Timer0 starts
                fraction("set_goStopTime", 0.5, 11),          // half way: a pass lasts 2 s
                at("startTime", 11.5),                        // still on its way: runs on
                fraction("set_goStopTime", 1, 12), at("startTime", 13), // waiting at the end: back
                fraction("set_reStopTime", 0.25, 13.5),
                at("startTime", 14),                                    // on its way back: runs on
                fraction("set_reStopTime", 1, 15), at("startTime", 16), // at rest: out again
            },
            {"state"}),
        (Lines{"actionRouted TRUE, goTime 10", "", "", "actionRouted TRUE", "goStopedTime 12",
               "actionRouted TRUE, reTime 13", "", "actionRouted TRUE", "reStopedTime 15",
               "actionRouted TRUE, goTime 16", "state=1"}));
    // Without those routes the script cannot tell a run's end: starts alternate out and back.
    EXPECT_EQ(run(0, "\"actionType\": 3, \"repeatNum\": 1",
                  {at("startTime", 10), at("startTime", 20), at("startTime", 30)}),
              (Lines{"actionRouted TRUE, goTime 10", "actionRouted TRUE, reTime 20",
                     "actionRouted TRUE, goTime 30"}));
    // A run that ended unseen (its last fraction below 1) lets the next start through.
    EXPECT_EQ(
        run(0, "\"actionType\": 3, \"repeatNum\": 1",
            {at("startTime", 10), fraction("set_goStopTime", 0.5, 11), at("startTime", 12.5)}),
        (Lines{"actionRouted TRUE, goTime 10", "",
               "actionRouted TRUE, goStopedTime 12.5, reTime 12.5"}));
}

TEST_F(PrototypeScript, RepeatedRunsCountTheirPassesAndSwitchTheTimerOff) {
    // Timer0 loops; its cycleTime comes once at its start and at every pass's end, on two
    // eventIns when the arrival sound is routed too.
    EXPECT_EQ(run(0, "\"actionType\": 1, \"repeatNum\": 3",
                  {
                      at("startTime", 10),
                      at("set_timerEnabled", 10.02),
                      at("goStopTime", 10.02),
                      at("set_timerEnabled", 12.02),
                      at("goStopTime", 12.02),
                      at("set_timerEnabled", 14.02),
                      at("set_timerEnabled", 16.02),
                      at("goStopTime", 16.02),
                      at("startTime", 20),
                  },
                  {"repeatCnt"}),
              (Lines{"actionRouted TRUE, enabled TRUE, goTime 10", "", "", "", "", "",
                     "enabled FALSE, goStopedTime 16.02", "",
                     "actionRouted TRUE, enabled TRUE, goTime 20", "repeatCnt=0"}));
    // Repeat 0 runs until a start stops it; the next start runs again.
    EXPECT_EQ(
        run(0, "\"actionType\": 2, \"repeatNum\": 0",
            {at("startTime", 10), at("set_timerEnabled", 10.01), at("set_timerEnabled", 12.01),
             at("set_timerEnabled", 14.01), at("startTime", 15), at("startTime", 16)},
            {"repeatCnt"}),
        (Lines{"actionRouted TRUE, enabled TRUE, goTime 10", "", "", "",
               "actionRouted TRUE, enabled FALSE", "actionRouted TRUE, enabled TRUE, goTime 16",
               "repeatCnt=0"}));
}

TEST_F(PrototypeScript, EveryKindOfStartStartsOnce) {
    // A single pass of type 1: each start asks the timer to run (it ignores the asking while
    // it runs); a press alone, a release and a sensor's FALSE start nothing.
    EXPECT_EQ(run(0, "\"actionType\": 1, \"repeatNum\": 1",
                  {flag("clicked", true, 1), flag("clicked", false, 1.1), at("startTime", 1.1),
                   flag("routed", true, 5), flag("routed", false, 6), at("enterTime", 7),
                   at("exitTime", 8)}),
              (Lines{"", "", "actionRouted TRUE, goTime 1.1", "actionRouted TRUE, goTime 5", "",
                     "actionRouted TRUE, goTime 7", "actionRouted TRUE, goTime 8"}));
}

// ---- Worlds that copy them ----------------------------------------------------------------------

namespace {

class Basic {
public:
    explicit Basic(const std::string& text)
        : s_(qvAllocBasicString(text.data(), static_cast<uint32_t>(text.size()))) {}
    ~Basic() { qvFreeBasicString(s_); }
    Basic(const Basic&) = delete;
    Basic& operator=(const Basic&) = delete;
    QvBasicString* operator&() { return &s_; }

private:
    QvBasicString s_;
};

class ProtoWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        setVrmlOptionWord(kVrmlOptionInitial);
        Basic folder(dir_.path());
        Qvi_SetSearchPath(0, 0, &folder);
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(fileExists(stagedPrototype(k))) << "build the stage_data target";
    }
    void TearDown() override {
        resetVrmlOptions();
        Qvi_Terminate();
    }

    // The world saved; one that was written is read by the independent reader.
    int32_t save(int32_t flags = 0, const std::string& scripts = "") {
        Basic name(world()), none(""), s(scripts);
        const int32_t result = Qvi_SaveVRMLFile(0, &name, flags, &none, &none, &s, 1);
        if (result == 0)
            EXPECT_READER_ACCEPTS(world());
        return result;
    }
    std::string world() const { return dir_.file("world.wrl"); }

    int32_t boxPart(int32_t parent = 0) {
        const int32_t p = Qvi_CreateChildParts(parent);
        const int32_t m = Qvi_CreateModel();
        EXPECT_GE(Qvi_CreateShape(m, 2), 0);
        EXPECT_EQ(Qvi_AddModel(p, m), 0);
        return p;
    }
    void giveAction(int32_t p, int32_t type, const std::vector<float>& times, int32_t repeat) {
        const int32_t m = getParts(p)->modelIndex;
        ASSERT_EQ(Qvi_CreateNewAction(m), 0);
        ASSERT_EQ(Qvi_SetActionNum(m, static_cast<int32_t>(times.size())), 0);
        for (std::size_t i = 0; i < times.size(); ++i) {
            float t = times[i];
            Vector3 location{float(i), 0, 0}, rotation{0, 0, 30.0f * float(i)}, size{1, 1, 1};
            ASSERT_EQ(
                Qvi_SetActionOffset(m, static_cast<int32_t>(i), &t, &location, &rotation, &size),
                0);
        }
        ASSERT_EQ(Qvi_SetActionType(m, type, repeat), 0);
    }
    void giveSound(int32_t p, int32_t slot, const std::string& file) {
        const int32_t m = getParts(p)->modelIndex;
        qvtest::writeText(dir_.file(file), "RIFF");
        Basic name(dir_.file(file));
        ASSERT_EQ(Qvi_SetSoundSwitch(m, 1), 0);
        ASSERT_EQ(Qvi_SetSound(m, slot, 1, &name), 0);
    }

    // The urls of the Inline nodes of a file.
    static std::vector<std::string> inlineUrls(const std::string& text) {
        std::vector<std::string> urls;
        const std::regex node("Inline \\{ url\\[\"([^\"]*)\"\\] \\}");
        for (auto m = std::sregex_iterator(text.begin(), text.end(), node);
             m != std::sregex_iterator(); ++m)
            urls.push_back((*m)[1]);
        return urls;
    }

    qvtest::TempDir dir_;
    enginetest::ProgramFolder program_{programFolder()};
};

} // namespace

TEST_F(ProtoWorld, MovingRoutedAndShownPartsMakeOneCleanWorld) {
    // A door that opens and closes on a click (type 3) with its sounds; a lamp that swings for
    // ever (type 1, repeat 0), started by the door's route; a bell without motion that rings
    // when the door starts it; a switch plate without action whose click starts the door; a
    // sign shown and a rug hidden while the viewer is near; a sensor that starts the door.
    const int32_t door = boxPart();
    const int32_t lamp = boxPart();
    const int32_t bell = boxPart();
    const int32_t plate = boxPart();
    const int32_t hall = boxPart();
    const int32_t sign = boxPart(hall);
    const int32_t rug = boxPart(hall);
    giveAction(door, 3, {0, 1, 2}, 1);
    for (int32_t slot = 0; slot < 4; ++slot)
        giveSound(door, slot, "door" + std::to_string(slot) + ".wav");
    giveAction(lamp, 1, {0, 1, 2}, 0);
    giveAction(bell, 3, {0}, 1);
    giveSound(bell, 0, "bell.wav");
    getParts(door)->addRoute(lamp);
    getParts(door)->addRoute(bell);
    getParts(plate)->addRoute(door);
    Qvc_Parts* h = getParts(hall);
    h->addSensor(0, "show", Vector3{0, 0, 0}, Vector3{4, 4, 4}, kSensorShowInside, sign);
    h->addSensor(1, "hide", Vector3{0, 0, 0}, Vector3{4, 4, 4}, kSensorHideInside, rug);
    h->addSensor(2, "go", Vector3{0, 0, 0}, Vector3{4, 4, 4}, kSensorAction, door);
    Basic description("the \"front\" door"), url("http://example.com/door.html");
    ASSERT_EQ(Qvi_SetPartsAnchor(door, &description, &url), 0);

    ASSERT_EQ(save(), 0);
    const std::string text = qvtest::readText(world());
    const std::string pd = std::to_string(door), pl = std::to_string(lamp),
                      pb = std::to_string(bell), pp = std::to_string(plate),
                      ps = std::to_string(sign), pr = std::to_string(rug);
    // Each prototype once, ahead of its instances, without the file's own header.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(occurrences(text, "PROTO " + std::string(kNames[k]) + " ["), 1) << kNames[k];
        EXPECT_LT(text.find("PROTO " + std::string(kNames[k])),
                  text.find(std::string(kNames[k]) + " {"));
    }
    EXPECT_EQ(occurrences(text, "#VRML V2.0 utf8"), 1);
    EXPECT_EQ(occurrences(text, "DEF DoAnim_P" + pd + " PLN_Action1 { actionType 3 repeatNum 1 }"),
              1);
    EXPECT_EQ(occurrences(text, "DEF DoAnim_P" + pl + " PLN_Action1 { actionType 1 repeatNum 0 }"),
              1);
    EXPECT_EQ(occurrences(text, "DEF DoAnim_P" + pb + " PLN_Action3 { }"), 1);
    EXPECT_EQ(occurrences(text, "DEF DoAnim_P" + pp + " PLN_Action3 { }"), 1);
    EXPECT_EQ(occurrences(text, "DEF PSwitchDisp_P" + ps + "0 PLN_Action2 { switchType 2 }"), 1);
    EXPECT_EQ(occurrences(text, "DEF PSwitchDisp_P" + pr + "1 PLN_Action2 { switchType 3 }"), 1);
    // The wiring the scripts answer.
    for (const std::string& route : {
             "ROUTE Clicker_P" + pd + ".touchTime TO DoAnim_P" + pd + ".startTime",
             "ROUTE DoAnim_P" + pd + ".goTime TO Timer0_P" + pd + ".startTime",
             "ROUTE DoAnim_P" + pd + ".reTime TO Timer1_P" + pd + ".startTime",
             "ROUTE DoAnim_P" + pd + ".goStopedTime TO Sound1_P" + pd + ".startTime",
             "ROUTE DoAnim_P" + pd + ".reStopedTime TO Sound3_P" + pd + ".startTime",
             "ROUTE DoAnim_P" + pl + ".enabled TO Timer0_P" + pl + ".enabled",
             "ROUTE DoAnim_P" + pd + ".actionRouted TO DoAnim_P" + pl + ".routed",
             "ROUTE DoAnim_P" + pd + ".actionRouted TO DoAnim_P" + pb + ".routed",
             "ROUTE DoAnim_P" + pb + ".routedTime TO Sound0_P" + pb + ".startTime",
             "ROUTE Clicker_P" + pp + ".touchTime TO DoAnim_P" + pp + ".sensorTime",
             "ROUTE DoAnim_P" + pp + ".actionRouted TO DoAnim_P" + pd + ".routed",
             "ROUTE PSensor_P" + pd + "2.enterTime TO DoAnim_P" + pd + ".enterTime",
             "ROUTE PSwitchDisp_P" + ps + "0.switchDisp TO PSwitch_P" + std::to_string(hall) +
                 "0.set_whichChoice",
         })
        EXPECT_EQ(occurrences(text, route + "\n"), 1) << route;
    EXPECT_EQ(occurrences(text, "description \"the \\\"front\\\" door\""), 1);

    // The JAVA option names the classes instead: no prototype is copied.
    setVrmlOptionWord(vrmlOptionWord() | kVrmlOptionJava);
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(occurrences(qvtest::readText(world()), "PROTO "), 0);
}

// The arrival sound of a one-way or cycling action is the file of its arrival slot, whichever
// other slots are given; a part without a model that starts another by a click has the touch
// sensor that its route leaves from. The reader finds every node that a route names.
TEST_F(ProtoWorld, ArrivalSoundsAndModellessClickersAreDefinedWhereTheirRoutesLead) {
    struct Case {
        int32_t type;
        std::vector<int32_t> slots; // the sound slots given a file
    };
    const Case cases[] = {{1, {0, 1}}, {2, {1}}, {0, {0, 1, 3}}, {1, {1, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", slots " +
                     std::to_string(c.slots.size()));
        ASSERT_EQ(Qvi_Terminate(), 0);
        ASSERT_EQ(Qvi_Initialize(), 0);
        setVrmlOptionWord(kVrmlOptionInitial);
        Basic folder(dir_.path());
        Qvi_SetSearchPath(0, 0, &folder);
        const int32_t mover = boxPart();
        giveAction(mover, c.type, {0, 1, 2}, 1);
        for (int32_t slot : c.slots)
            giveSound(mover, slot, "slot" + std::to_string(slot) + ".wav");
        const int32_t button = Qvi_CreateChildParts(0);
        ASSERT_GE(button, 0);
        getParts(button)->addRoute(mover);

        ASSERT_EQ(save(), 0);
        const std::string text = qvtest::readText(world());
        const std::string m = std::to_string(mover), b = std::to_string(button);
        EXPECT_EQ(occurrences(text, "DEF Sound1_P" + m + " AudioClip { url [\"slot1.wav\"]"), 1)
            << text;
        EXPECT_EQ(occurrences(text, "slot3.wav"), 0) << text;
        EXPECT_EQ(occurrences(text, "ROUTE DoAnim_P" + m + ".goStopedTime TO Sound1_P" + m +
                                        ".startTime\n"),
                  1);
        EXPECT_EQ(occurrences(text, "DEF Clicker_P" + b + " TouchSensor { }\n"), 1) << text;
        EXPECT_EQ(occurrences(text, "ROUTE Clicker_P" + b + ".touchTime TO DoAnim_P" + b +
                                        ".sensorTime\n"),
                  1);
    }
}

TEST_F(ProtoWorld, InlineReferencesNameTheFilesWritten) {
    // A moving part written into its own file: the world's reference must reach that file, and
    // the file, holding its own copy of the prototype, must read as a world too.
    const int32_t annex = boxPart();
    giveAction(annex, 2, {0, 2}, 1);
    const int32_t shed = boxPart();
    struct Case {
        int32_t flags;
        std::string scripts; // the script and inline folder of the save
        std::string url;     // the inline's url as stored
        std::string folder;  // where the inline file is to lie
    };
    const std::string scripts = dir_.file("scripts");
    ASSERT_EQ(::mkdir(scripts.c_str(), 0755), 0);
    const Case cases[] = {
        {0, "", "rooms\\annex.wrl", dir_.path()},
        {0, "", "file:///C|/elsewhere/annex.wrl", dir_.path()},
        {0x2000, scripts, "rooms\\annex.wrl", scripts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.scripts);
        Basic link(c.url), other("shed.wrl");
        ASSERT_EQ(Qvi_SetPartsInline(annex, &link, 1), 0);
        ASSERT_EQ(Qvi_SetPartsInline(shed, &other, 1), 0);
        ASSERT_EQ(save(c.flags, c.scripts), 0);
        const std::string text = qvtest::readText(world());
        const std::vector<std::string> urls = inlineUrls(text);
        ASSERT_EQ(urls.size(), 2u) << text;
        for (const std::string& u : urls) {
            const std::string file = dir_.path() + "/" + u;
            ASSERT_TRUE(fileExists(file)) << u;
            EXPECT_EQ(qvtest::readText(file).rfind("#VRML V2.0 utf8\n", 0), 0u);
            EXPECT_EQ(file.substr(0, c.folder.size()), c.folder);
        }
        const std::string annexFile = dir_.path() + "/" + urls[0];
        const std::string inlined = qvtest::readText(annexFile);
        EXPECT_EQ(occurrences(inlined, "DEF PARTS_" + std::to_string(annex) + " "), 1);
        EXPECT_EQ(occurrences(inlined, "PROTO PLN_Action1 ["), 1);
        EXPECT_EQ(occurrences(text, "PROTO PLN_Action1 ["), 0);
        EXPECT_READER_ACCEPTS(annexFile);
        std::remove(annexFile.c_str());
        std::remove((c.folder + "/shed.wrl").c_str());
    }
}

TEST(VrmlLinkStrings, AnchorAndInlineStringsAreEscaped) {
    qvtest::TempDir dir;
    setVrmlOptionWord(kVrmlOptionInitial);
    const std::string path = dir.file("link.wrl");
    Qvc_Anchor anchor;
    anchor.setUrl("say\"hi\".html");
    anchor.setDescription("a \"b\" c\\d");
    Qvc_Inline written, referenced, web;
    written.setUrl("a\"b.wrl");
    referenced.setUrl("a\"b.wrl");
    referenced.flag = 0;
    web.setUrl("http://example.org/rooms/kitchen.wrl");
    {
        Qvc_VrmlStream stream(path.c_str(), "w");
        ASSERT_TRUE(stream.isOpen());
        setVrmlIndentSwitch(0);
        anchor.vrmlBegin(stream);
        written.vrmlFileOut(stream);
        referenced.vrmlFileOut(stream);
        web.vrmlFileOut(stream);
        anchor.vrmlEnd(stream);
    }
    EXPECT_EQ(qvtest::readText(path), "Anchor {\n"
                                      "url[\"say\\\"hi\\\".html\"]\n"
                                      "description \"a \\\"b\\\" c\\\\d\"\n"
                                      "children [\n"
                                      "Inline { url[\"a\\\"b.wrl\"] }\n"
                                      "Inline { url[\"a\\\"b.wrl\"] }\n"
                                      "Inline { url[\"http://example.org/rooms/kitchen.wrl\"] }\n"
                                      "]\n"
                                      "},\n");
    resetVrmlOptions();
}
