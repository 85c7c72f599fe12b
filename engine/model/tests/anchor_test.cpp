/*
 * Checks the two kinds of link a model or shape can carry, anchors and inlines: their bounded
 * texts, their binary records, their copies and the VRML text they produce. The record tests save
 * to a temporary file in a framed and a plain form, read it back under the same version and
 * compare; damaged records must give an error and leave no object behind. A round trip of a whole
 * model also goes through the global tables, whose index maps and counters have to be reset before
 * the save and again before the load. The VRML tests change a global option word, which the
 * fixture restores around each test.
 */
#include "model/anchor.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/vrmlstream.h"
#include "enginetest_support.h"
#include "geometry/shapefactory.h"
#include "lefields.h"
#include "model/action.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/texture.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qvtest::le32;

// One way of writing a record. The framed flag picks the save method, while loading has only the
// version to go by, so the two must match.
struct Form {
    const char* name;
    int32_t version;
    bool framed;
};
const Form kForms[] = {{"framed", 10, true}, {"plain", 8, false}};

// Starts the engine for each test and undoes the process-wide settings afterwards, so that the
// tests can run in any order.
class AnchorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        resetVrmlOptions(); // the option word and indentation as at load
    }
    void TearDown() override {
        resetVrmlOptions();
        // PathsAndUrls adds a path to this list; left there, it would change how later tests
        // resolve relative urls.
        clearSearchPaths(0);
        Qvi_Terminate();
    }
    qvtest::TempDir dir;
};

// Writes one link in the given form and returns the bytes of the file. The inner scope destroys
// the stream before the file is read, so nothing is still waiting in a buffer.
template <typename Link>
std::vector<uint8_t> saveLink(const Form& form, const std::string& path, const Link& link) {
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        EXPECT_TRUE(out.isOpen());
        out.setVersion(form.version);
        EXPECT_EQ(form.framed ? link.saveFile(out) : link.saveFilePlain(out), 0);
    }
    return qvtest::readFile(path);
}

// Reads one link, with the version set first because the loader picks the form by it. The result
// is 1 with a new object that the caller must delete, 0 with null when the record holds no link,
// or kErrRead with null when it is damaged.
template <typename Link> int32_t loadLink(const Form& form, const std::string& path, Link*& out) {
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    return Link::loadFile(in, out);
}

// ---- Records ----------------------------------------------------------------------------------

TEST_F(AnchorTest, FieldsKeepTheirBoundedLengths) {
    Qvc_Anchor anchor;
    EXPECT_STREQ(anchor.description, "");
    EXPECT_STREQ(anchor.url, "");
    // Texts that are too long are cut without an error: 40 characters to 30, and 300 to 255.
    anchor.setDescription(std::string(40, 'd').c_str());
    anchor.setUrl(std::string(300, 'u').c_str());
    EXPECT_EQ(std::string(anchor.description), std::string(30, 'd'));
    EXPECT_EQ(std::string(anchor.url), std::string(255, 'u'));
    Qvc_Inline link;
    // A new inline starts with flag 1, so the tests that must prove the flag is carried over use
    // 0.
    EXPECT_EQ(link.flag, 1);
    link.setUrl(std::string(300, 'i').c_str());
    EXPECT_EQ(std::string(link.url), std::string(255, 'i'));
}

TEST_F(AnchorTest, AnchorRoundTripsInBothForms) {
    Qvc_Anchor anchor;
    anchor.setDescription("front door");
    anchor.setUrl("rooms/hall.wrl");
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file(std::string("anchor-") + form.name);
        // Framed, "front door" is padded from 10 to 12 bytes and the url from 14 to 16: 16 for the
        // markers, 4 + 12, 4 + 16 and 12 for the spares make 64. Plain, there is neither padding
        // nor marker: 4 + 10 + 4 + 14 + 12 = 44.
        const std::vector<uint8_t> bytes = saveLink(form, path, anchor);
        // description (4 + 10), url (4 + 14), three spares; framed: padded to 4, two markers.
        EXPECT_EQ(bytes.size(), form.framed ? 16u + 4 + 12 + 4 + 16 + 12 : 4u + 10 + 4 + 14 + 12);
        Qvc_Anchor* back = nullptr;
        ASSERT_EQ(loadLink(form, path, back), 1);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->description, "front door");
        EXPECT_STREQ(back->url, "rooms/hall.wrl");
        delete back;
    }
}

// The url decides whether an anchor is kept; a description alone is dropped on saving.
TEST_F(AnchorTest, AnchorWithoutUrlIsNotKept) {
    Qvc_Anchor anchor;
    anchor.setDescription("lost");
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = dir.file(std::string("empty-") + form.name);
        const std::vector<uint8_t> bytes = saveLink(form, path, anchor);
        // A single 4-byte word remains, which the framed form surrounds with its 16 bytes of
        // markers.
        EXPECT_EQ(bytes.size(), form.framed ? 20u : 4u);
        // Starts as a non-null value that is never dereferenced, so the null below proves that the
        // loader itself set the pointer.
        Qvc_Anchor* back = reinterpret_cast<Qvc_Anchor*>(1);
        EXPECT_EQ(loadLink(form, path, back), 0);
        EXPECT_EQ(back, nullptr);
    }
}

TEST_F(AnchorTest, InlineRoundTripsWithItsFlag) {
    for (const int32_t flag : {0, 1}) {
        Qvc_Inline link;
        // The backslashes must come back as they are: records store the url as given, and only the
        // VRML output converts it.
        link.setUrl("C:\\worlds\\garden.wrl");
        link.flag = flag;
        for (const Form& form : kForms) {
            SCOPED_TRACE(form.name);
            const std::string path = dir.file(std::string("inline-") + form.name);
            saveLink(form, path, link);
            Qvc_Inline* back = nullptr;
            ASSERT_EQ(loadLink(form, path, back), 1);
            ASSERT_NE(back, nullptr);
            EXPECT_STREQ(back->url, "C:\\worlds\\garden.wrl");
            EXPECT_EQ(back->flag, flag);
            delete back;
        }
    }
    Qvc_Inline empty;
    const std::string path = dir.file("inline-empty");
    // As with the anchor, an inline without a url leaves one 4-byte word and reads back as no
    // link.
    EXPECT_EQ(saveLink(kForms[1], path, empty).size(), 4u);
    Qvc_Inline* back = nullptr;
    EXPECT_EQ(loadLink(kForms[1], path, back), 0);
    EXPECT_EQ(back, nullptr);
}

TEST_F(AnchorTest, CopiesKeepEverything) {
    Qvc_Anchor anchor;
    anchor.setDescription("d");
    anchor.setUrl("u.wrl");
    Qvc_Anchor* a = anchor.clone();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->description, "d");
    EXPECT_STREQ(a->url, "u.wrl");
    delete a;
    // An inline naming an existing world stays one in the copy.
    Qvc_Inline link;
    link.setUrl("world.wrl");
    // Differs from the 1 of a new inline, so a clone that copied only the url would be caught.
    link.flag = 0;
    Qvc_Inline* i = link.clone();
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->url, "world.wrl");
    EXPECT_EQ(i->flag, 0);
    delete i;
}

// Feeds hand-made records to the loader, each broken in one place. The plain form is used because
// it has no markers or padding to build.
TEST_F(AnchorTest, LengthsBeyondTheFieldsAreRefused) {
    enginetest::BoxRecorder boxes;
    // The three spare words that end a complete record, 12 bytes in all.
    const std::string spares = le32(-1) + le32(-1) + le32(-1);
    // The lengths 31 and 256 are the first beyond the limits of 30 and 255. Other entries announce
    // 200 bytes where 2 follow, give a length of -5, or end early, after one of three spares or
    // before the flag.
    const struct {
        const char* what;
        bool isAnchor;
        std::string bytes;
    } cases[] = {
        {"description of 31", true, le32(31) + std::string(31, 'd') + le32(1) + "u" + spares},
        {"url of 256", true, le32(1) + "d" + le32(256) + std::string(256, 'u') + spares},
        {"url beyond the file", true, le32(1) + "d" + le32(200) + "uu"},
        {"negative url", true, le32(1) + "d" + le32(-5) + spares},
        {"cut spares", true, le32(1) + "d" + le32(1) + "u" + le32(-1)},
        {"inline url of 256", false, le32(256) + std::string(256, 'u') + le32(1) + spares},
        {"inline without flag", false, le32(2) + "uv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.bin");
        qvtest::writeBytes(path, c.bytes);
        if (c.isAnchor) {
            Qvc_Anchor* back = reinterpret_cast<Qvc_Anchor*>(1);
            // Damage must not pass for an absent link, which gives 0. The null pointer means the
            // caller has nothing to delete.
            EXPECT_EQ(loadLink(kForms[1], path, back), kErrRead);
            EXPECT_EQ(back, nullptr);
        } else {
            Qvc_Inline* back = reinterpret_cast<Qvc_Inline*>(1);
            EXPECT_EQ(loadLink(kForms[1], path, back), kErrRead);
            EXPECT_EQ(back, nullptr);
        }
    }
}

// ---- In the model and shape records -------------------------------------------------------------

void prepareSave(int32_t model) {
    // Clears what an earlier save or load left in the index maps, so that entries are not taken
    // for ones already in the new file. The written counters start at -1 for a save, but at 0 for
    // a load.
    modelTable().clearIndexMap();
    colorTable().clearIndexMap();
    attributeTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    // Has to follow the clearing of the model map, which would otherwise wipe this entry. It gives
    // the model index 0 in the file.
    setModelIndexMap(model, 0);
    setModelsWrittenCounter(-1);
    setColorsWrittenCounter(-1);
    setAttributesWrittenCounter(-1);
    setTexturesWrittenCounter(-1);
    setImagesWrittenCounter(-1);
}

// Run between save and load: the maps filled by the save would otherwise still stand when the
// indexes in the file are looked up.
void prepareLoad() {
    modelTable().clearIndexMap();
    colorTable().clearIndexMap();
    attributeTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
    setModelsWrittenCounter(0);
    setColorsWrittenCounter(0);
    setAttributesWrittenCounter(0);
    setTexturesWrittenCounter(0);
    setImagesWrittenCounter(0);
}

// Saves model m in the given form and loads it as a further model, returning the new index or a
// negative error. Model m stays in the table, so the two can be compared. The inner scope closes
// the file before it is opened for reading.
int32_t saveAndLoadModel(const Form& form, const std::string& path, int32_t m) {
    prepareSave(m);
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        EXPECT_TRUE(out.isOpen());
        out.setVersion(form.version);
        Qvc_Model* model = getModel(m);
        EXPECT_EQ(form.framed ? model->saveFile(out) : model->saveFilePlain(out), 0);
    }
    prepareLoad();
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    return Qvc_Model::loadFile(in, -1);
}

TEST_F(AnchorTest, ModelAndShapeRecordsCarryActionAnchorAndInline) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const int32_t m = createModel();
        Qvc_Model* model = getModel(m);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->createShape(kShapeCube), 0);
        // Two shapes, of which only the second gets links; the first must come back without any,
        // which shows that links stay with their own shape.
        ASSERT_EQ(model->createShape(kShapeCube), 1);
        ASSERT_EQ(model->newAction(), 0);
        // Two keys, because an action with one key and no sound would not survive the save.
        ASSERT_EQ(model->action->setKeyCount(2), 0);
        model->action->setKey(1, 2.0f, Qvc_Offset({5, 0, 0}, {0, 0, 0}, {1, 1, 1}));
        model->action->setType(kActionBackForth);
        model->newAnchor()->setUrl("model.wrl");
        model->anchor->setDescription("model link");
        model->newInline()->setUrl("model-inline.wrl");
        // The model's inline has flag 0 and the shape's keeps the initial 1, so both values pass
        // through one record.
        model->inlineLink->flag = 0;
        model->shape(1)->newAnchor()->setUrl("shape.wrl");
        model->shape(1)->newInline()->setUrl("shape-inline.wrl");

        const int32_t back = saveAndLoadModel(form, dir.file(std::string("model-") + form.name), m);
        ASSERT_GE(back, 0);
        ASSERT_NE(back, m);
        const Qvc_Model* read = getModel(back);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->action, nullptr);
        EXPECT_EQ(read->action->keyCount(), 2);
        EXPECT_EQ(read->action->type(), kActionBackForth);
        ASSERT_NE(read->anchor, nullptr);
        EXPECT_STREQ(read->anchor->url, "model.wrl");
        EXPECT_STREQ(read->anchor->description, "model link");
        ASSERT_NE(read->inlineLink, nullptr);
        EXPECT_STREQ(read->inlineLink->url, "model-inline.wrl");
        EXPECT_EQ(read->inlineLink->flag, 0);
        ASSERT_EQ(read->shapeCount, 2);
        EXPECT_EQ(read->shape(0)->anchor, nullptr);
        EXPECT_EQ(read->shape(0)->inlineLink, nullptr);
        ASSERT_NE(read->shape(1)->anchor, nullptr);
        EXPECT_STREQ(read->shape(1)->anchor->url, "shape.wrl");
        ASSERT_NE(read->shape(1)->inlineLink, nullptr);
        EXPECT_STREQ(read->shape(1)->inlineLink->url, "shape-inline.wrl");
        EXPECT_EQ(read->shape(1)->inlineLink->flag, 1);
        // checkProfile needs a non-const model, hence the second pointer.
        Qvc_Model* mutableRead = getModel(back);
        // The mask limits the comparison to these three bits, 0x1C together, and all of them must
        // be set; the other bits may have either value.
        EXPECT_EQ(mutableRead->checkProfile(1) & (4 | 8 | 0x10), 4 | 8 | 0x10);
    }
}

TEST_F(AnchorTest, ModelWithoutLinksStillRoundTrips) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const int32_t m = createModel();
        ASSERT_EQ(getModel(m)->createShape(kShapeCube), 0);
        // An action of one key and no sound is not worth keeping in a framed file.
        ASSERT_EQ(getModel(m)->newAction(), 0);
        const int32_t back = saveAndLoadModel(form, dir.file(std::string("bare-") + form.name), m);
        ASSERT_GE(back, 0);
        // Null in both forms: the one-key action does not come back from the plain file either.
        EXPECT_EQ(getModel(back)->action, nullptr);
        EXPECT_EQ(getModel(back)->anchor, nullptr);
        EXPECT_EQ(getModel(back)->inlineLink, nullptr);
    }
}

TEST_F(AnchorTest, DamagedLinkFailsTheModelLoad) {
    enginetest::BoxRecorder boxes;
    const int32_t m = createModel();
    ASSERT_EQ(getModel(m)->createShape(kShapeCube), 0);
    getModel(m)->newAnchor()->setUrl("abc.wrl");
    const std::string path = dir.file("model.bin");
    // This first load must succeed, which shows that the file is sound before it is damaged. It
    // also leaves a second model in the table, counted below with the original.
    ASSERT_GE(saveAndLoadModel(kForms[1], path, m), 0);
    std::vector<uint8_t> bytes = qvtest::readFile(path);
    // The anchor's url length "7" followed by "abc.wrl": make it longer than a url can be.
    const std::vector<uint8_t> pattern = {7, 0, 0, 0, 'a', 'b', 'c', '.', 'w', 'r', 'l'};
    // Looks for the length together with the text, so that a stray 7 elsewhere in the file is not
    // changed.
    auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // Has to stop the test, since the iterator is dereferenced below.
    ASSERT_NE(it, bytes.end());
    const int32_t tooLong = 300;
    // Overwrites just the four length bytes, so the rest of the file keeps its place. 300 is above
    // the limit of 255.
    std::memcpy(&*it, &tooLong, 4);
    qvtest::writeFile(path, bytes);
    // Counts the table entries in use before the failing load, to be compared with the count after
    // it.
    const int32_t models = [] {
        int32_t n = 0;
        for (uint16_t i = 0; i < modelTable().capacity(); ++i)
            n += isModelIndex(i);
        return n;
    }();
    // Needed again, because the successful load above has used the maps and counters.
    prepareLoad();
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(8);
    // The error of the nested anchor becomes the result of the whole model load.
    EXPECT_EQ(Qvc_Model::loadFile(in, -1), kErrRead);
    int32_t after = 0;
    for (uint16_t i = 0; i < modelTable().capacity(); ++i)
        after += isModelIndex(i);
    EXPECT_EQ(after, models); // the model being read is dropped again
}

TEST_F(AnchorTest, ModelCopyKeepsTheInlineFlag) {
    const int32_t m = createModel();
    Qvc_Model* model = getModel(m);
    model->newInline()->setUrl("existing.wrl");
    model->inlineLink->flag = 0;
    model->newAnchor()->setUrl("a.wrl");
    ASSERT_EQ(model->newAction(), 0);
    model->action->setRepeat(9);
    const int32_t c = createModel();
    Qvc_Model* copy = getModel(c);
    // Fetched again, so that no pointer taken before the second createModel is relied on after it.
    model = getModel(m);
    ASSERT_EQ(copy->copyFrom(*model), 0);
    ASSERT_NE(copy->inlineLink, nullptr);
    // The copy must own an inline of its own and not share the pointer with the source.
    EXPECT_NE(copy->inlineLink, model->inlineLink);
    EXPECT_EQ(copy->inlineLink->flag, 0);
    ASSERT_NE(copy->anchor, nullptr);
    EXPECT_STREQ(copy->anchor->url, "a.wrl");
    ASSERT_NE(copy->action, nullptr);
    EXPECT_EQ(copy->action->repeat(), 9);
    // Shapes copy their links too.
    ASSERT_EQ(model->createShape(kShapeCube), 0);
    model->shape(0)->newInline()->setUrl("s.wrl");
    model->shape(0)->inlineLink->flag = 0;
    Qvc_Shape* shapeCopy = model->shape(0)->clone();
    ASSERT_NE(shapeCopy, nullptr);
    ASSERT_NE(shapeCopy->inlineLink, nullptr);
    EXPECT_EQ(shapeCopy->inlineLink->flag, 0);
    // The clone was never put into a model, so the test has to delete it.
    delete shapeCopy;
}

// ---- VRML -------------------------------------------------------------------------------------

template <typename Write>
std::string vrmlOf(const qvtest::TempDir& dir, int32_t number, Write write) {
    // Lets write fill a fresh stream and returns the resulting text. The indentation is one space
    // per level, which keeps the expected strings easy to count. The number 0 stands for the main
    // file and 1 for an inline file, which matters for how inline urls are named.
    const std::string path = dir.file("link.wrl");
    {
        Qvc_VrmlStream stream(path.c_str(), "w", number);
        EXPECT_TRUE(stream.isOpen());
        stream.setIndentText(" ");
        write(stream);
    }
    return qvtest::readText(path);
}

TEST_F(AnchorTest, AnchorBracketsTheGeometry) {
    Qvc_Anchor anchor;
    anchor.setUrl("C:\\web\\page.html");
    anchor.setDescription("Home");
    // vrmlBegin leaves the children list open and the indentation raised, so the shape lands two
    // levels deep; vrmlEnd closes the list and the node. The two calls must therefore come as a
    // pair around the geometry.
    const std::string text = vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) {
        anchor.vrmlBegin(s);
        s.writeLine("Shape {}\n");
        anchor.vrmlEnd(s);
    });
    EXPECT_EQ(text, "Anchor {\n"
                    " url[\"file:///C|/web/page.html\"]\n"
                    " description \"Home\"\n"
                    " children [\n"
                    "  Shape {}\n"
                    " ]\n"
                    "},\n");
    // An empty description leaves out its whole line. With no vrmlEnd, the text stops at the open
    // list.
    anchor.setDescription("");
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { anchor.vrmlBegin(s); }),
              "Anchor {\n url[\"file:///C|/web/page.html\"]\n children [\n");
    // Without a url, or without the option, nothing.
    for (const bool noUrl : {true, false}) {
        // Each round removes one condition alone. The round without a url comes first, because the
        // option word stays changed once the second round has set it.
        Qvc_Anchor other = anchor;
        if (noUrl)
            other.setUrl("");
        else
            setVrmlOptionWord(kVrmlOptionInitial & ~kVrmlOptionAnchor);
        EXPECT_EQ(vrmlOf(dir, 0,
                         [&](Qvc_VrmlStream& s) {
                             other.vrmlBegin(s);
                             other.vrmlEnd(s);
                         }),
                  "");
    }
}

TEST_F(AnchorTest, InlineLineAndWhenItIsActive) {
    Qvc_Inline link;
    // Without a url an inline is inactive, even while its option bit is set.
    EXPECT_EQ(link.isActive(), 0);
    link.setUrl("rooms\\kitchen.wrl");
    EXPECT_EQ(link.isActive(), 1);
    // The initial word carries the relative-inline bit: without an output folder, the last
    // component alone.
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }),
              "Inline { url[\"kitchen.wrl\"] }\n");
    // A written inline lies beside the world as the url's last component: it is named so.
    setVrmlOptionWord(kVrmlOptionInitial & ~kVrmlOptionRelativeInline);
    // The flag is still 1 here, which marks an inline whose file is written along with the world.
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }),
              "Inline { url[\"kitchen.wrl\"] }\n");
    // With the relative-inline bit, in the main file, a written inline is named by the folder.
    setVrmlOptionWord(kVrmlOptionInitial | kVrmlOptionRelativeInline);
    // From here on there is a folder to name, which the first check with the same bit did not
    // have: "inl" and the last component give "inl/kitchen.wrl".
    setVrmlOutputFolder("inl");
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }),
              "Inline { url[\"inl/kitchen.wrl\"] }\n");
    // An inline file lies in the inline folder itself: the inline files it names are beside it.
    EXPECT_EQ(vrmlOf(dir, 1, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }),
              "Inline { url[\"kitchen.wrl\"] }\n");
    // Flag 0 names a world that exists already, so its own relative path is kept, with slashes
    // turned, and the output folder is not put in front.
    link.flag = 0;
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }),
              "Inline { url[\"rooms/kitchen.wrl\"] }\n");
    // Without the inline option even an inline with a url is inactive, and nothing is written.
    setVrmlOptionWord(kVrmlOptionInitial & ~kVrmlOptionInline);
    EXPECT_EQ(link.isActive(), 0);
    EXPECT_EQ(vrmlOf(dir, 0, [&](Qvc_VrmlStream& s) { link.vrmlFileOut(s); }), "");
}

TEST_F(AnchorTest, OptionWordSwitchesIndentation) {
    EXPECT_EQ(vrmlOptionWord(), 0xBBEE);
    EXPECT_EQ(vrmlIndentSwitch(), 1);
    // Indentation follows bit 0x200, which the initial 0xBBEE contains. 0x2 lacks it and switches
    // indentation off; 0x202 adds just that bit and switches it on again.
    setVrmlOptionWord(0x2);
    EXPECT_EQ(vrmlIndentSwitch(), 0);
    setVrmlOptionWord(0x202);
    EXPECT_EQ(vrmlIndentSwitch(), 1);
}

TEST_F(AnchorTest, PathsAndUrls) {
    const struct {
        const char* path;
        int32_t result;
        const char* url;
    } toUrl[] = {
        {"http://example.com/a.wrl", 0, "http://example.com/a.wrl"},
        {"file:///C|/a.wrl", 0, "file:///C|/a.wrl"},
        {"C:\\data\\a.wrl", 1, "file:///C|/data/a.wrl"},
        {"\\\\server\\share\\a.wrl", 1, "file:///\\\\server/share/a.wrl"},
        {"rooms\\a.wrl", 1, "rooms/a.wrl"},
        {"/home/user/a.wrl", 1, "file:///home/user/a.wrl"},
    };
    for (const auto& c : toUrl) {
        SCOPED_TRACE(c.path);
        std::string url;
        EXPECT_EQ(pathToUrl(c.path, url), c.result);
        if (std::string(c.path).rfind("\\\\", 0) == 0)
            EXPECT_EQ(url, "file:///" + std::string("//server/share/a.wrl"));
        else
            EXPECT_EQ(url, c.url);
    }
    // Added only for the way back: a relative url is put behind this path, so "rooms/a.wrl"
    // becomes "/scenes/rooms/a.wrl". The test creates no such file.
    ASSERT_EQ(insertSearchPath(0, 0, "/scenes/"), 1);
    // Slashes stay forward, so "C:\data\a.wrl" returns from its url as "C:/data/a.wrl". Web urls
    // and absolute paths pass unchanged, without the search path.
    const struct {
        const char* url;
        const char* path;
    } toPath[] = {
        {"http://example.com/a.wrl", "http://example.com/a.wrl"},
        {"file:///C|/data/a.wrl", "C:/data/a.wrl"},
        {"file:///home/user/a.wrl", "/home/user/a.wrl"},
        {"rooms/a.wrl", "/scenes/rooms/a.wrl"},
        {"/abs/a.wrl", "/abs/a.wrl"},
    };
    for (const auto& c : toPath) {
        SCOPED_TRACE(c.url);
        std::string path;
        urlToPath(c.url, path);
        EXPECT_EQ(path, c.path);
    }
}

} // namespace
