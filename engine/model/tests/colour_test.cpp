// The colour record and table: defaults, equality, growth, material slots on a real perspective
// context, the scene-file record with merging on load, and the render, X-file and VRML output.
#include "model/colour.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "base/glbackend.h"
#include "base/renderstream.h"
#include "base/vrmlstream.h"
#include "base/xfilestream.h"
#include "enginetest_support.h"
#include "gl/surface.h"
#include "lefields.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leFloats;
using qvtest::readBytes;
using qvtest::writeBytes;

// A fresh table of 10 slots with colour 0 for every test; allocation faults switched off again.
class ColourTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initColorTable(10)); }
    void TearDown() override {
        // This comes first because a test stopped by a failed ASSERT may leave the allocation
        // fault armed, and it would then strike in a later test.
        qvtable::failAllocationAfter(-1);
        clearColorTable();
        // The mode is kept outside the table, so clearing the table alone doesn't switch it off.
        setDefaultMaterialMode(0);
    }

    // A new colour with the object colour given, its index.
    int32_t colour(float r, float g, float b, float opacity = 1.0f, int32_t type = 0) {
        // Fields without a parameter here keep their defaults, so two colours made with the same
        // arguments are equal in the sense of Qvc_Color::equals.
        const int32_t n = newColor();
        EXPECT_GE(n, 0);
        Qvc_Color* c = getColor(n);
        c->object[0] = r;
        c->object[1] = g;
        c->object[2] = b;
        c->opacity = opacity;
        c->type = type;
        return n;
    }

    enginetest::BoxRecorder boxes;
};

} // namespace

// ---- Record and table ---------------------------------------------------------------------------

TEST_F(ColourTable, StartsWithTheDefaultColourAsTheCurrentOne) {
    EXPECT_EQ(colorTable().capacity(), 10);
    const Qvc_Color* c = getColor(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->name), qvtext::sj("デフォルト色"));
    EXPECT_EQ(c->index, 0);
    const Qvc_Color defaults;
    EXPECT_STREQ(defaults.name, "color");
    EXPECT_EQ(defaults.index, -1);
    // The two differ in name and index and still count as equal, which is what lets a loaded
    // default colour merge with colour 0.
    EXPECT_EQ(Qvc_Color::equals(*c, defaults), 1);
    EXPECT_EQ(c->ambient[0], 0.5f);
    EXPECT_EQ(c->object[1], 0.8f);
    EXPECT_EQ(c->specular[2], 0.5f);
    EXPECT_EQ(c->emission[0], 0.0f);
    EXPECT_EQ(c->opacity, 1.0f);
    EXPECT_EQ(c->refractiveIndex, 1.5f);
    EXPECT_EQ(c->reflectance, 0.0f);
    EXPECT_EQ(c->highlight, 0.5f);
    EXPECT_EQ(c->type, 0);
    EXPECT_EQ(c->materialSlot, -1);
    EXPECT_EQ(currentColorIndex(), 0);
    // The length is one past the last used index, not the capacity of 10.
    EXPECT_EQ(getColorTableLength(), 1);
}

TEST_F(ColourTable, TheEleventhColourGrowsTheTableByTwo) {
    // Colour 0 already takes one slot, so nine more fill the table without growing it.
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(newColor(), k);
    EXPECT_EQ(colorTable().capacity(), 10);
    // The full table grows from 10 to 12 to make room for index 10; index 11 then fits without
    // another growth.
    EXPECT_EQ(newColor(), 10);
    EXPECT_EQ(colorTable().capacity(), 12);
    EXPECT_EQ(newColor(), 11);
    EXPECT_EQ(colorTable().capacity(), 12);
    EXPECT_EQ(getColor(11)->index, 11);
}

TEST_F(ColourTable, DeletedSlotsAreReusedLowestFirst) {
    colour(1, 0, 0);
    colour(0, 1, 0);
    colour(0, 0, 1);
    deleteColor(2);
    deleteColor(1);
    deleteColor(1); // an empty slot: nothing
    EXPECT_FALSE(isUsedColorIndex(1));
    EXPECT_TRUE(isColorIndex(1));
    // Only slots 0 and 3 are in use, yet the length is 4: empty slots below the last used one
    // count.
    EXPECT_EQ(getColorTableLength(), 4); // the last used colour is 3
    EXPECT_EQ(newColor(), 1);
    // Slot 1 held red 1 before it was deleted; 0.8 shows that nothing of the old record comes back
    // with the slot.
    EXPECT_EQ(getColor(1)->object[0], 0.8f); // a new colour has the defaults
}

TEST_F(ColourTable, AFailedGrowthCreatesNothingAndReportsMemory) {
    for (int k = 1; k < 10; ++k)
        newColor();
    // The table's two arrays: the table stays as it was.
    for (int32_t failAt : {0, 1}) {
        qvtable::failAllocationAfter(failAt);
        EXPECT_EQ(newColor(), -1) << failAt;
        EXPECT_EQ(engineLastError(), kErrMemory);
        EXPECT_EQ(colorTable().capacity(), 10);
        qvtable::failAllocationAfter(-1);
    }
    // The record: the table has grown, the slot stays empty.
    qvtable::failAllocationAfter(2);
    EXPECT_EQ(newColor(), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(colorTable().capacity(), 12);
    EXPECT_FALSE(isUsedColorIndex(10));
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(newColor(), 10);
}

TEST_F(ColourTable, AStartWithoutMemoryLeavesNoTable) {
    // The first table takes the same three allocations as a growth with a new colour: two arrays,
    // then the record. A table without colour 0 would be of no use, so the whole start is undone
    // and the capacity is 0.
    qvtable::failAllocationAfter(2); // the first colour's record
    EXPECT_FALSE(initColorTable(10));
    EXPECT_EQ(colorTable().capacity(), 0);
    qvtable::failAllocationAfter(-1);
    EXPECT_TRUE(initColorTable(4));
    EXPECT_EQ(colorTable().capacity(), 4);
}

TEST_F(ColourTable, EqualityIsTheSixteenValuesAndTheType) {
    // Changes one value at a time from its default. The four colours are sampled in different
    // components, so that a comparison which stops after the first component is caught.
    const std::vector<std::pair<const char*, std::function<void(Qvc_Color&)>>> changes = {
        {"ambient red", [](Qvc_Color& c) { c.ambient[0] = 0.1f; }},
        {"ambient blue", [](Qvc_Color& c) { c.ambient[2] = 0.1f; }},
        {"object green", [](Qvc_Color& c) { c.object[1] = 0.1f; }},
        {"specular red", [](Qvc_Color& c) { c.specular[0] = 0.1f; }},
        {"emission blue", [](Qvc_Color& c) { c.emission[2] = 0.1f; }},
        {"opacity", [](Qvc_Color& c) { c.opacity = 0.9f; }},
        {"refractive index", [](Qvc_Color& c) { c.refractiveIndex = 1.4f; }},
        {"reflectance", [](Qvc_Color& c) { c.reflectance = 0.2f; }},
        {"highlight", [](Qvc_Color& c) { c.highlight = 0.25f; }},
        {"type", [](Qvc_Color& c) { c.type = 1; }},
    };
    const Qvc_Color base;
    for (const auto& [what, change] : changes) {
        // A fresh colour for each change keeps the differences from adding up; otherwise one
        // noticed change would hide the ones missed after it.
        Qvc_Color other;
        change(other);
        EXPECT_EQ(Qvc_Color::equals(base, other), 0) << what;
    }
    // Name, index and material slot say where a colour sits, not how it looks, so they take no
    // part in the comparison.
    Qvc_Color renamed;
    renamed.setName("another name");
    renamed.index = 7;
    renamed.materialSlot = 3;
    EXPECT_EQ(Qvc_Color::equals(base, renamed), 1);
}

TEST_F(ColourTable, FindEqualColourGivesTheLowestOtherIndex) {
    const int32_t red = colour(1, 0, 0);
    colour(0, 1, 0);
    const int32_t redAgain = colour(1, 0, 0);
    // The colours are 1 red, 2 green and 3 red. A colour is never its own match: 3 finds 1, and 1
    // has to look further up and finds 3.
    EXPECT_EQ(findEqualColor(redAgain), red);
    EXPECT_EQ(findEqualColor(red), redAgain);
    EXPECT_EQ(findEqualColor(2), -1);
    EXPECT_EQ(findEqualColor(9), -1); // an empty slot
}

TEST_F(ColourTable, SetKeepsTheTypeAndCutsTheName) {
    Qvc_Color c;
    // set() has no parameter for the type, so the value put in here must still be there
    // afterwards.
    c.type = 1;
    const float a[3] = {0.1f, 0.2f, 0.3f}, o[3] = {0.4f, 0.5f, 0.6f};
    const float s[3] = {0.7f, 0.8f, 0.9f}, e[3] = {0.01f, 0.02f, 0.03f};
    c.set(a, o, s, e, 0.25f, 1.33f, 0.75f, 0.125f, std::string(40, 'n').c_str());
    // 40 letters are cut to 31, which leaves the last byte of the name field for the terminator.
    EXPECT_EQ(std::strlen(c.name), 31u);
    EXPECT_EQ(c.type, 1);
    ColorRecord r{};
    c.toRecord(r);
    EXPECT_EQ(r.ambient[2], 0.3f);
    EXPECT_EQ(r.object[0], 0.4f);
    EXPECT_EQ(r.specular[1], 0.8f);
    EXPECT_EQ(r.emission[2], 0.03f);
    EXPECT_EQ(r.opacity, 0.25f);
    EXPECT_EQ(r.refractiveIndex, 1.33f);
    EXPECT_EQ(r.reflectance, 0.75f);
    EXPECT_EQ(r.highlight, 0.125f);
    EXPECT_EQ(r.type, 1);
    Qvc_Color back;
    // The record holds no name, so it is handed over separately. The round trip must return the
    // sixteen values and the type unchanged.
    back.fromRecord(r, "x");
    EXPECT_EQ(Qvc_Color::equals(back, c), 1);
    EXPECT_STREQ(back.name, "x");
}

TEST_F(ColourTable, ColourValuesKeepEachComponentInItsOwnByte) {
    // The expected value has red in the lowest byte, then green, then blue, with 0xFF on top. A
    // component is multiplied by 255 and cut down: 0.5 gives 127.5 and so 0x7F, 0.8 gives 204,
    // which is 0xCC.
    struct Case {
        float r, g, b;
        uint32_t expected;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0xFF0000FFu},
        {0.0f, 1.0f, 0.0f, 0xFF00FF00u},
        {0.0f, 0.0f, 1.0f, 0xFFFF0000u},
        {0.5f, 0.5f, 0.5f, 0xFF7F7F7Fu}, // 127 each: green's product does not carry into red
        {0.8f, 0.8f, 0.8f, 0xFFCCCCCCu},
        {1.5f, -0.2f, 0.0f, 0xFF0000FFu}, // kept within 0 to 255
    };
    for (const Case& c : cases) {
        Qvc_Color colour;
        colour.object[0] = c.r;
        colour.object[1] = c.g;
        colour.object[2] = c.b;
        EXPECT_EQ(colour.toColorRef(), c.expected) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(ColourTable, RenderKindFollowsTypeThenOpacity) {
    Qvc_Color c;
    EXPECT_STREQ(c.renderKind(), "NORMAL");
    c.opacity = 0.5f;
    EXPECT_STREQ(c.renderKind(), "TRANS");
    // There is no tolerance below 1: an opacity of 0.9999 already makes the colour translucent.
    c.opacity = 0.9999f;
    EXPECT_STREQ(c.renderKind(), "TRANS");
    // The type is looked at first, so a mirror stays a mirror whether its opacity is below 1 or
    // exactly 1.
    c.type = 1;
    EXPECT_STREQ(c.renderKind(), "MIRROR");
    c.opacity = 1.0f;
    EXPECT_STREQ(c.renderKind(), "MIRROR");
}

// ---- Material slots
// -------------------------------------------------------------------------------

namespace {

// The perspective view bound to a headless surface, as the draw set-up binds it.
class ColourMaterials : public ColourTable {
protected:
    void SetUp() override {
        ColourTable::SetUp();
        // Without a surface the test is skipped, not failed. GoogleTest still calls TearDown after
        // a skip in SetUp, so that method has to cope with a set-up that stopped here.
        surface_ = qvCreateHeadlessSurface(16, 16);
        if (surface_ < 0)
            GTEST_SKIP() << "no headless OpenGL context here";
        drawInfo().currentView = 3;
        createContext(surface_);
        ASSERT_TRUE(makeView3Current());
    }
    void TearDown() override {
        // Contexts go before the surface they draw on. The slots are reset once the contexts are
        // gone, since the lists they stand for no longer exist and the next test must not believe
        // in them.
        deleteContexts();
        qvgl::releaseCurrent();
        if (surface_ > 0)
            qvUnregisterSurface(surface_);
        drawInfo().currentView = -1;
        resetColorMaterials();
        ColourTable::TearDown();
    }

    // The diffuse colour that calling the slot's list leaves current.
    std::vector<float> diffuseOfList(int32_t slot) {
        makeView3Current();
        // List names start at 1, because 0 is no valid list in OpenGL, so slot s lives in list s +
        // 1. Calling the list really changes the current material and blending, which some tests
        // use right afterwards.
        glCallList(GLuint(slot + 1));
        float d[4] = {};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
        return {d[0], d[1], d[2], d[3]};
    }

    // A negative number means no surface, both before the set-up and after a failed attempt to
    // create one.
    int32_t surface_ = -1;
};

} // namespace

TEST_F(ColourMaterials, EachColourGetsTheFirstFreeSlotAndItsMaterial) {
    const int32_t red = colour(1, 0, 0, 0.5f);
    // The default colour is selected first and takes slot 0, which leaves slot 1 for red. The
    // second argument is the side.
    selectColorMaterial(0, 1);
    selectColorMaterial(red, 1);
    EXPECT_EQ(getColor(0)->materialSlot, 0);
    EXPECT_EQ(getColor(red)->materialSlot, 1);
    EXPECT_EQ(materialSlotOwner(1), red);
    EXPECT_EQ(materialSlotUseCount(1), 1);
    EXPECT_TRUE(glIsList(2));
    EXPECT_TRUE(glIsEnabled(GL_BLEND)); // the list of a translucent colour turns blending on
    EXPECT_EQ(diffuseOfList(1), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(diffuseOfList(0), (std::vector<float>{0.8f, 0.8f, 0.8f, 1}));
    // This depends on the order above: list 0 was the last one called, so its opaque colour has
    // just undone the blending from list 1.
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // an opaque one turns it off

    // The same colour and side again changes nothing; another side selects it again.
    selectColorMaterial(0, 1);
    // The first of these calls counts, because red was selected in between; this one repeats it
    // and is skipped. The count therefore goes from 1 to 2 and not to 3.
    selectColorMaterial(0, 1);
    EXPECT_EQ(materialSlotUseCount(0), 2);
    selectColorMaterial(0, 0);
    EXPECT_EQ(materialSlotUseCount(0), 3);
    // Side 0 turns face culling off, so the side is part of what decides whether a selection may
    // be skipped.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(ColourMaterials, BlendingFollowsOpacityExactlyOne) {
    // 0.99 would print like an opaque colour in many places, but blending goes by opacity being
    // exactly 1.
    const int32_t almost = colour(0, 1, 0, 0.99f);
    const int32_t opaque = colour(0, 0, 1, 1.0f);
    selectColorMaterial(almost, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    selectColorMaterial(opaque, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 50.0f); // highlight 0.5 x 100
}

TEST_F(ColourMaterials, TheFifteenthColourTakesTheLeastUsedSlot) {
    // Together with colour 0 this makes fifteen colours for fourteen slots. The differing reds
    // tell later whose material a list holds.
    for (int k = 1; k < 15; ++k)
        colour(k / 15.0f, 0, 0);
    // Colours 0 to 13 take slots 0 to 13 in order, one use each. Colour 13 is the last one
    // selected, so selecting 0 again is a real change and counts.
    for (int32_t c = 0; c < 14; ++c)
        selectColorMaterial(c, 1);
    selectColorMaterial(0, 1); // slot 0 used twice now
    selectColorMaterial(14, 1);
    EXPECT_EQ(getColor(14)->materialSlot, 1); // the lowest of the slots used once
    EXPECT_EQ(getColor(1)->materialSlot, -1);
    EXPECT_EQ(materialSlotOwner(1), 14);
    // The count starts again at 1 for the new owner and doesn't carry on from colour 1's use.
    EXPECT_EQ(materialSlotUseCount(1), 1);
    EXPECT_FLOAT_EQ(diffuseOfList(1)[0], 14 / 15.0f);

    // The colour that lost its slot takes the least used one when it is drawn again: on the tie
    // of slots used once, the lowest, which colour 14 has just taken.
    selectColorMaterial(1, 1);
    EXPECT_EQ(getColor(1)->materialSlot, 1);
    EXPECT_EQ(getColor(14)->materialSlot, -1);
    EXPECT_FLOAT_EQ(diffuseOfList(1)[0], 1 / 15.0f);
    // Only the slot that was taken changes hands; its neighbour keeps colour 2.
    EXPECT_EQ(getColor(2)->materialSlot, 2);
}

TEST_F(ColourMaterials, ChangedColoursRebuildTheirSlot) {
    const int32_t c = colour(1, 0, 0);
    selectColorMaterial(c, 1);
    const int32_t other = colour(0, 0, 1);
    selectColorMaterial(other, 1);
    // Writing to the record doesn't reach the material by itself: the list keeps the old values
    // until updateColorMaterial rebuilds it.
    getColor(c)->object[1] = 1.0f;
    updateColorMaterial(c);
    // Colour c was the first one selected and so sits in slot 0. The rebuild counts as a use,
    // which takes it from 1 to 2.
    EXPECT_EQ(materialSlotUseCount(0), 2);
    EXPECT_EQ(diffuseOfList(0), (std::vector<float>{1, 1, 0, 1}));
    // Building c's list made c's material current: the next colour is selected again.
    selectColorMaterial(other, 1);
    float d[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
    EXPECT_EQ(d[2], 1.0f);
    EXPECT_EQ(d[1], 0.0f);
    updateColorMaterial(5); // an empty slot: nothing
}

TEST_F(ColourMaterials, DeletingAColourFreesItsSlot) {
    const int32_t c = colour(1, 0, 0);
    selectColorMaterial(c, 1);
    deleteColor(c);
    // Both owner and count are cleared, so the slot is again the first free one.
    EXPECT_EQ(materialSlotOwner(0), -1);
    EXPECT_EQ(materialSlotUseCount(0), 0);
    // The new colour gets the deleted one's index. A slot still tied to that index would go on
    // drawing in the old red.
    const int32_t again = colour(0, 1, 0); // the same index, another colour
    EXPECT_EQ(again, c);
    selectColorMaterial(again, 1);
    EXPECT_EQ(diffuseOfList(0), (std::vector<float>{0, 1, 0, 1}));
}

TEST_F(ColourMaterials, DefaultMaterialModeSelectsTheDefaultList) {
    // Colour 0 gets a real slot before the mode is switched, so that the change made further down
    // has something to give up.
    selectColorMaterial(0, 1);
    setDefaultMaterialMode(1);
    const int32_t c = colour(1, 0, 0);
    selectColorMaterial(c, 0);
    // In default mode the shared default list is used, so a colour drawn meanwhile takes no slot.
    EXPECT_EQ(getColor(c)->materialSlot, -1);
    float d[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
    EXPECT_FLOAT_EQ(d[3], 0.5f); // the default material's diffuse alpha
    // A colour changed meanwhile cannot be built: it gives its slot up and is built later.
    getColor(0)->object[0] = 0.0f;
    updateColorMaterial(0);
    EXPECT_EQ(getColor(0)->materialSlot, -1);
    setDefaultMaterialMode(0);
    selectColorMaterial(0, 1);
    // The slot is looked up again rather than taken as 0, because the colour gave its old one up.
    // Its red of 0 proves that the list was built from the changed record.
    EXPECT_EQ(diffuseOfList(getColor(0)->materialSlot)[0], 0.0f);
}

TEST_F(ColourMaterials, AColourNotInTheTableDrawsInTheDefaultMaterial) {
    selectColorMaterial(7, 1); // an empty slot
    float d[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
    // The alpha of 0.5 is the mark of the default material; the default colour itself has opacity
    // 1.
    EXPECT_FLOAT_EQ(d[3], 0.5f);
    // Drawing with an unused index must not claim a slot, or a colour created there later would
    // find a list that isn't its own.
    for (int32_t s = 0; s < kMaterialSlots; ++s)
        EXPECT_EQ(materialSlotOwner(s), -1);
}

TEST_F(ColourTable, WithoutAPerspectiveContextNoSlotIsKept) {
    const int32_t c = colour(1, 0, 0);
    // This fixture has no context, so no list can be built. A slot recorded all the same would
    // point to a list that doesn't exist.
    selectColorMaterial(c, 1);
    EXPECT_EQ(getColor(c)->materialSlot, -1);
    EXPECT_EQ(materialSlotOwner(0), -1);
}

TEST_F(ColourMaterials, ALoadedColourTakesTheSlotOfItsIndex) {
    const int32_t spare = colour(0, 1, 0);
    const int32_t blue = colour(0, 0, 1);
    selectColorMaterial(0, 1);    // slot 0
    selectColorMaterial(blue, 1); // slot 1
    // The slots went out in drawing order, so blue, colour 2, sits in slot 1. Freeing index 1
    // makes the next loaded colour land on an index whose slot number belongs to somebody else.
    deleteColor(spare);           // colour index 1 is free again, slot 1 still blue's

    qvtest::TempDir dir;
    const std::string path = dir.file("one.qzm");
    // A plain record: file index 0, name length, name, the sixteen values, the type and three
    // closing words of -1. The second group of three values is the object colour, here red.
    writeBytes(path, le32(0) + le32(3) + "red" +
                         leFloats({0.5f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1.5f, 0,
                                   0.5f}) +
                         le32(0) + le32(-1) + le32(-1) + le32(-1));
    colorTable().clearIndexMap();
    Qvc_FileStream in(path.c_str(), "rb");
    // Red equals no colour in the table and takes the lowest free index, 1. Loading builds its
    // material at once in slot 1 and pushes blue out of it.
    EXPECT_EQ(Qvc_Color::loadFile(in), 1);
    EXPECT_EQ(getColor(1)->materialSlot, 1);
    EXPECT_EQ(materialSlotOwner(1), 1);
    EXPECT_EQ(getColor(blue)->materialSlot, -1);
    EXPECT_EQ(diffuseOfList(1), (std::vector<float>{1, 0, 0, 1}));
    // Blue is drawn in its own colour again, from another slot.
    selectColorMaterial(blue, 1);
    // Slots 0 and 1 have owners now, so blue gets the first free one, 2.
    EXPECT_EQ(getColor(blue)->materialSlot, 2);
    EXPECT_EQ(diffuseOfList(2), (std::vector<float>{0, 0, 1, 1}));
}

TEST_F(ColourMaterials, LineColourIsTheObjectColour) {
    const int32_t c = colour(1, 0.5f, 0);
    setColorLineColor(c);
    float current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 1.0f);
    // The half does not come back as 0.5 but as 127 / 255: the line colour goes through the 8-bit
    // value, where 127.5 was cut to 127.
    EXPECT_NEAR(current[1], 127 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(current[2], 0.0f);
}

// ---- Scene file ---------------------------------------------------------------------------------

namespace {

// The body of the default colour as a colour record holds it, after the file index.
std::string defaultBody(const std::string& name) {
    // The length counts the name's bytes without a terminator. The name isn't padded here, so
    // framed records can use this text only for the part behind the name.
    return le32(int32_t(name.size())) + name +
           leFloats(
               {0.5f, 0.5f, 0.5f, 0.8f, 0.8f, 0.8f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1.5f, 0, 0.5f}) +
           le32(0) + le32(-1) + le32(-1) + le32(-1);
}

// The save driver's preparation: maps unset, counter -1.
void prepareSave() {
    // A map entry left from an earlier save would make a colour look already written, and its
    // values would be missing from the new file.
    colorTable().clearIndexMap();
    setColorsWrittenCounter(-1);
}

} // namespace

TEST_F(ColourTable, PlainRecordsWriteTheValuesOnlyTheFirstTime) {
    qvtest::TempDir dir;
    const std::string path = dir.file("plain.qzm");
    getColor(0)->setName("abc");
    prepareSave();
    {
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(getColor(0)->saveFilePlain(out), 0);
        // The map now knows the colour, so the second record is just its file index.
        EXPECT_EQ(getColor(0)->saveFilePlain(out), 0);
    }
    EXPECT_EQ(readBytes(path), le32(0) + defaultBody("abc") + le32(0));
    // Starting from -1, the counter stands at the last index given out: one colour written leaves
    // it at 0.
    EXPECT_EQ(colorsWrittenCounter(), 0);
    EXPECT_EQ(getColorIndexMap(0), 0);
}

TEST_F(ColourTable, FramedRecordsPadTheNameAndFollowTheDriversNumbers) {
    qvtest::TempDir dir;
    const std::string path = dir.file("framed.qzm");
    const int32_t red = colour(1, 0, 0);
    getColor(red)->setName("red");
    prepareSave();
    // Red is numbered in advance but not yet written. Its first record must still carry the
    // values, so a number in the map alone doesn't mean that they are in the file.
    setColorIndexMap(red, 0); // numbered by the driver in the order of writing
    {
        Qvc_BlockStream out(path.c_str(), "wb", 10);
        out.setVersion(10);
        EXPECT_EQ(getColor(red)->saveFile(out), 0);
        EXPECT_EQ(getColor(0)->saveFile(out), 0); // not numbered: it takes the next index
        EXPECT_EQ(getColor(red)->saveFile(out), 0);
    }
    const std::string name = qvtext::sj("デフォルト色");
    std::string nameBytes = name;
    // Framed names are filled up with '_' to a multiple of 4 bytes, while the length word keeps
    // the true length: "red" is stored as 3 and "red_".
    while (nameBytes.size() % 4)
        nameBytes += '_';
    const std::string redBody =
        le32(3) + "red_" +
        leFloats({0.5f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1.5f, 0, 0.5f}) +
        le32(0) + le32(-1) + le32(-1) + le32(-1);
    const std::string defaultFramed =
        le32(int32_t(name.size())) + nameBytes +
        defaultBody(name).substr(4 + name.size()); // the values behind the name
    // Each record has its own frame, the third one too, though it holds nothing but red's file
    // index. Colour 0 got index 1, one past red's 0.
    EXPECT_EQ(readBytes(path), "%KEY09AA" + le32(0) + redBody + "%YEK09AA" + "%KEY09AA" + le32(1) +
                                   defaultFramed + "%YEK09AA" + "%KEY09AA" + le32(0) + "%YEK09AA");
    EXPECT_EQ(getColorIndexMap(0), 1);
}

TEST_F(ColourTable, RecordsReadBackMergingEqualColours) {
    qvtest::TempDir dir;
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "plain");
        const std::string path = dir.file(framed ? "merge10.qzm" : "merge8.qzm");
        ASSERT_TRUE(initColorTable(10));
        const int32_t red = colour(1, 0, 0);
        const int32_t green = colour(0, 1, 0);
        getColor(green)->setName("green");
        prepareSave();
        {
            // The base type lets the loop below work for both formats; the version is set on the
            // block stream alone.
            std::unique_ptr<Qvc_FileStream> out;
            if (framed) {
                out = std::make_unique<Qvc_BlockStream>(path.c_str(), "wb", 10);
                out->setVersion(10);
            } else {
                out = std::make_unique<Qvc_FileStream>(path.c_str(), "wb");
            }
            // Red comes twice, so the file holds the indices 0, 1, 0 and 2, with values behind the
            // first three different ones.
            for (int32_t c : {red, green, red, 0})
                EXPECT_EQ(framed ? getColor(c)->saveFile(*out) : getColor(c)->saveFilePlain(*out),
                          0);
        }

        // A new scene that already holds green under another name.
        ASSERT_TRUE(initColorTable(10));
        // This green has index 1, so red can't come back under its old number and has to be
        // translated through the index map.
        const int32_t mine = colour(0, 1, 0);
        getColor(mine)->setName("mine");
        colorTable().clearIndexMap();
        // Loading starts the counter at 0, where saving starts it at -1. After three different
        // colours it stands at 3.
        setColorsWrittenCounter(0);
        std::unique_ptr<Qvc_FileStream> in;
        if (framed) {
            in = std::make_unique<Qvc_BlockStream>(path.c_str(), "rb", 10);
            in->setVersion(10);
        } else {
            in = std::make_unique<Qvc_FileStream>(path.c_str(), "rb");
        }
        const int32_t readRed = Qvc_Color::loadFile(*in);
        EXPECT_EQ(readRed, 2);
        EXPECT_EQ(Qvc_Color::loadFile(*in), mine); // equal values, another name
        // The repeated record has no values, so its index is answered from the map and no second
        // red is created.
        EXPECT_EQ(Qvc_Color::loadFile(*in), readRed);
        EXPECT_EQ(Qvc_Color::loadFile(*in), 0); // the default colour equals colour 0
        EXPECT_EQ(in->remainingBytes(), 0);
        // Colours 0, 1 and 2 are in use. A green or default colour that was read and then merged
        // must not keep a slot of its own.
        EXPECT_EQ(getColorTableLength(), 3); // nothing left behind
        EXPECT_EQ(getColor(readRed)->object[0], 1.0f);
        EXPECT_STREQ(getColor(mine)->name, "mine");
        EXPECT_EQ(colorsWrittenCounter(), 3);
        EXPECT_EQ(getColorIndexMap(0), readRed);
        EXPECT_EQ(getColorIndexMap(1), mine);
        EXPECT_EQ(getColorIndexMap(2), 0);
    }
}

TEST_F(ColourTable, AnEmptyColourSlotIsWrittenAsTheDefaultColour) {
    qvtest::TempDir dir;
    const std::string path = dir.file("empty.qzm");
    prepareSave();
    {
        Qvc_FileStream out(path.c_str(), "wb");
        // Slot 6 holds no colour. Its record is the single word -1 with no values behind it, and
        // it uses up no file index: the next colour still gets 0.
        EXPECT_EQ(saveColorRecordPlain(out, 6), 0);
        EXPECT_EQ(saveColorRecordPlain(out, 0), 0);
    }
    EXPECT_EQ(readBytes(path), le32(-1) + le32(0) + defaultBody(qvtext::sj("デフォルト色")));
    getColor(0)->object[0] = 0.1f; // no colour equals the default one now
    colorTable().clearIndexMap();
    Qvc_FileStream in(path.c_str(), "rb");
    // The -1 has to give the caller a usable colour. Since none in the table equals the defaults
    // any more, one is created at index 1.
    const int32_t standIn = Qvc_Color::loadFile(in);
    EXPECT_EQ(standIn, 1);
    EXPECT_EQ(Qvc_Color::equals(*getColor(standIn), Qvc_Color()), 1);
}

TEST_F(ColourTable, DamagedRecordsFailWithReadErrorAndLeaveTheTable) {
    // These are 80 bytes: 64 for the sixteen values, 4 for the type and 12 for the closing words.
    // Cutting at 30 therefore stops inside the values, and cutting at 68 right behind the type.
    const std::string values =
        leFloats({0.5f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1.5f, 0, 0.5f}) +
        le32(0) + le32(-1) + le32(-1) + le32(-1);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"name longer than the field", le32(0) + le32(32) + std::string(32, 'n') + values},
        {"name longer than the file", le32(0) + le32(20) + "abc"},
        {"negative name length", le32(0) + le32(-4) + values},
        {"values cut short", le32(0) + le32(3) + "red" + values.substr(0, 30)},
        {"end words missing", le32(0) + le32(3) + "red" + values.substr(0, 68)},
        {"file index below -1", le32(-7) + le32(3) + "red" + values},
        {"file index no growth reaches", le32(500) + le32(3) + "red" + values},
        {"no file index", "ab"},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("damaged.qzm");
        writeBytes(path, c.bytes);
        // An index mapped by an earlier case could be answered without reading on, and the damage
        // behind it would go unnoticed.
        colorTable().clearIndexMap();
        Qvc_FileStream in(path.c_str(), "rb");
        EXPECT_EQ(Qvc_Color::loadFile(in), kErrRead) << c.what;
        EXPECT_EQ(engineLastError(), kErrRead) << c.what;
        // A length of 1 shows that no half-read colour stays behind, and the capacity of 10 that a
        // bad file index such as 500 doesn't make the table grow.
        EXPECT_EQ(getColorTableLength(), 1) << c.what;
        EXPECT_EQ(colorTable().capacity(), 10) << c.what;
    }
}

TEST_F(ColourTable, AColourThatCannotBeHadGivesTableFull) {
    for (int k = 1; k < 10; ++k)
        newColor();
    qvtest::TempDir dir;
    const std::string path = dir.file("full.qzm");
    writeBytes(path, le32(0) + le32(3) + "red" +
                         leFloats({0.5f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1.5f, 0,
                                   0.5f}) +
                         le32(0) + le32(-1) + le32(-1) + le32(-1));
    colorTable().clearIndexMap();
    Qvc_FileStream in(path.c_str(), "rb");
    // The fault is armed after the stream is open, so that it strikes the table's growth and not
    // the opening of the file.
    qvtable::failAllocationAfter(0);
    // The caller gets the table error, although the cause underneath is a failed allocation.
    EXPECT_EQ(Qvc_Color::loadFile(in), kErrTableFull);
    EXPECT_EQ(engineLastError(), kErrTableFull);
    EXPECT_EQ(colorTable().capacity(), 10);
}

// ---- Render, X and VRML output ------------------------------------------------------------------

namespace {

// The stream exists only while the callback runs, and its end completes the file before it is
// read. The text is returned by value and so outlives the folder object.
std::string renderText(const std::function<void(Qvc_RenderTextStream&)>& write) {
    qvtest::TempDir dir;
    const std::string path = dir.file("out.qza");
    {
        Qvc_RenderTextStream out(path.c_str());
        write(out);
    }
    return readBytes(path);
}

const std::string kTransText =
    "TRANS\r\n0.5 0.5 0.5\r\n0.8 0.8 0.8\r\n0 0 0\r\n0\r\n0 0 0\r\n0.5 1\r\n";
// The object colour comes first and the emission last. The 64 is the highlight of 0.5 times 128.
const std::string kDefaultText =
    "NORMAL\r\n0.8 0.8 0.8\r\n0.5 0.5 0.5\r\n0.5 0.5 0.5\r\n64\r\n0 0 0\r\n";

} // namespace

TEST_F(ColourTable, MaterialListNumbersEveryColourByItsIndex) {
    const int32_t glass = colour(0.2f, 0.4f, 0.6f, 0.5f);
    getColor(glass)->refractiveIndex = 1.25f;
    // Opacity 0.5 would make this colour "TRANS", but its type decides. Its closing line then
    // holds the reflectance alone, where the glass has opacity and refractive index.
    const int32_t mirror = colour(1, 1, 1, 0.5f, 1);
    getColor(mirror)->reflectance = 0.75f;
    getColor(mirror)->highlight = 0.3f;
    getColor(mirror)->emission[1] = 0.125f;
    const std::string glassText =
        "TRANS\r\n0.2 0.4 0.6\r\n0.5 0.5 0.5\r\n0.5 0.5 0.5\r\n64\r\n0 0 0\r\n0.5 1.25\r\n";
    // 0.3 * 128 is 38.4, written as the whole number 38.
    const std::string mirrorText =
        "MIRROR\r\n1 1 1\r\n0.5 0.5 0.5\r\n0.5 0.5 0.5\r\n38\r\n0 0.125 0\r\n0.75\r\n";

    EXPECT_EQ(getColorTableLength(), 3);
    // The count is the table length plus one for the fixed "TRANS" material at the end: 3 + 1 = 4.
    EXPECT_EQ(renderText([](auto& s) { EXPECT_EQ(raytraceColorFileOut(s), 0); }),
              "#MATERIAL 4\r\n" + kDefaultText + glassText + mirrorText + kTransText);

    // An empty slot below a used colour keeps a material of its own: colour 2 stays material 3,
    // "TRANS" material 4.
    deleteColor(glass);
    EXPECT_EQ(getColorTableLength(), 3);
    EXPECT_EQ(renderText([](auto& s) { raytraceColorFileOut(s); }),
              "#MATERIAL 4\r\n" + kDefaultText + kDefaultText + mirrorText + kTransText);

    deleteColor(mirror);
    EXPECT_EQ(renderText([](auto& s) { raytraceColorFileOut(s); }),
              "#MATERIAL 2\r\n" + kDefaultText + kTransText);
    deleteColor(0);
    EXPECT_EQ(getColorTableLength(), 0);
    // Even an empty table writes the closing material, so the list has at least one entry.
    EXPECT_EQ(renderText([](auto& s) { raytraceColorFileOut(s); }), "#MATERIAL 1\r\n" + kTransText);
}

TEST_F(ColourTable, BinaryMaterialListMatchesTheTextOne) {
    colour(1, 1, 1, 1, 1);                 // colour 1, a mirror
    const int32_t spare = colour(0, 0, 1); // colour 2
    colour(0, 0, 0);                       // colour 3
    // Slot 2 is empty but lies below colour 3, so the default material is written in its place and
    // the numbers behind it hold.
    deleteColor(spare);                    // an empty slot between used colours

    qvtest::TempDir dir;
    const std::string path = dir.file("out.qzb");
    {
        Qvc_RenderBinaryStream out(path.c_str());
        EXPECT_EQ(binaryColorFileOut(out), 0);
    }
    const std::string grey = leFloats({0.5f, 0.5f, 0.5f});
    // The binary form puts a length before the word and no terminator behind it. The values follow
    // in the order of the text form, with the highlight as the integer 64.
    const std::string normal = le32(6) + "NORMAL" + leFloats({0.8f, 0.8f, 0.8f}) + grey + grey +
                               le32(64) + leFloats({0, 0, 0});
    const std::string mirrorBytes = le32(6) + "MIRROR" + leFloats({1, 1, 1}) + grey + grey +
                                    le32(64) + leFloats({0, 0, 0}) + leFloats({0});
    const std::string black =
        le32(6) + "NORMAL" + leFloats({0, 0, 0}) + grey + grey + le32(64) + leFloats({0, 0, 0});
    const std::string trans = le32(5) + "TRANS" + leFloats({0.8f, 0.8f, 0.8f}) + grey +
                              leFloats({0, 0, 0}) + le32(0) + leFloats({0, 0, 0, 0.5f, 1.0f});
    // The 5 counts slots 0 to 3 and the closing "TRANS" material.
    EXPECT_EQ(readBytes(path),
              "#" + le32(8) + "MATERIAL" + le32(5) + normal + mirrorBytes + normal + black + trans);
}

TEST_F(ColourTable, XFileDefinesAMaterialForEveryUsedColour) {
    const int32_t spare = colour(0, 0, 0);
    const int32_t red = colour(1, 0, 0, 0.5f);
    getColor(red)->emission[2] = 0.25f;
    // In this format an empty slot may be left out: materials are found by name, so color2 keeps
    // its number without a color1 before it.
    deleteColor(spare);
    qvtest::TempDir dir;
    for (int32_t power : {1, 0}) {
        const std::string path = dir.file("out.x");
        {
            Qvc_XFileStream out(path.c_str());
            EXPECT_EQ(xColorFileOut(out, power), 0);
        }
        // With the argument 1 the power is the highlight times 128, so 0.5 gives 64; with 0 it is
        // written as 0 whatever the colour holds.
        const std::string p = power ? "64.000000;" : "0.000000;";
        EXPECT_EQ(readBytes(path),
                  "Material color0 {\r\n0.800000;0.800000;0.800000;1.000000;;\r\n" + p +
                      "\r\n0.500000;0.500000;0.500000;;\r\n0.000000;0.000000;0.000000;;\r\n}\r\n"
                      "Material color2 {\r\n1.000000;0.000000;0.000000;0.500000;;\r\n" +
                      p +
                      "\r\n0.500000;0.500000;0.500000;;\r\n0.000000;0.000000;0.250000;;\r\n}\r\n");
    }
}

TEST_F(ColourTable, VrmlMaterialIsDefinedOnceThenUsed) {
    qvtest::TempDir dir;
    const std::string path = dir.file("out.wrl");
    const int32_t c = colour(1, 0.5f, 0.25f, 0.75f);
    // Only the red component is changed, so the output tells which one is used: the intensity of
    // 0.2 is ambient red, not the average of 0.2, 0.5 and 0.5.
    getColor(c)->ambient[0] = 0.2f;
    getColor(c)->highlight = 0.125f;
    {
        Qvc_VrmlStream out(path.c_str(), "w");
        setVrmlIndentSwitch(1);
        out.setIndentText("  ");
        // The caller keeps this flag. The first call finds 0, writes the definition and sets it to
        // 1; the second finds 1 and writes just the reference by name.
        int32_t written = 0;
        getColor(c)->vrmlFileOut(out, written);
        EXPECT_EQ(written, 1);
        getColor(c)->vrmlFileOut(out, written);
        // The switch isn't part of the stream, so it would stay on for later VRML output if it
        // weren't put back.
        setVrmlIndentSwitch(0);
    }
    // The transparency is 1 minus the opacity, 1 - 0.75 = 0.25, and the highlight of 0.125 is
    // written with two decimals as 0.12.
    EXPECT_EQ(readBytes(path), "material DEF COLOR_1 Material {\n"
                               "  diffuseColor 1 0.5 0.25\n"
                               "  ambientIntensity 0.2\n"
                               "  emissiveColor 0 0 0\n"
                               "  shininess 0.12\n"
                               "  specularColor 0.5 0.5 0.5\n"
                               "  transparency 0.25\n"
                               "}\n"
                               "material USE COLOR_1\n");
}

// ---- Routines over the part tree ----------------------------------------------------------------

namespace {

// A whole engine with a small tree: the root, parts a and b below it, parts c below a; a and c
// share one model, b has a model of its own.
class ColourScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        a = child(0);
        b = child(0);
        c = child(a);
        shared = createModel();
        own = createModel();
        // Two shapes in the shared model and one in the other make the counts differ, so a count
        // by model, by part or by shape can be told apart.
        for (int k = 0; k < 2; ++k)
            ASSERT_GE(getModel(shared)->createShape(2), 0);
        ASSERT_GE(getModel(own)->createShape(2), 0);
        attach(a, shared);
        attach(c, shared);
        attach(b, own);
    }
    void TearDown() override {
        // The fault is switched off before the engine shuts down, so that it can't strike there or
        // in the next test.
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }

    // The tree is linked in both directions, the parent's child list and the child's parent, and
    // the two have to agree.
    static int32_t child(int32_t parent) {
        const int32_t p = createParts();
        EXPECT_GE(p, 0);
        getParts(parent)->addChild(p);
        setPartsParent(p, parent);
        return p;
    }
    // The part's model index and the model's list of users are set together, because sharing a
    // model is recorded on both sides.
    static void attach(int32_t parts, int32_t model) {
        getParts(parts)->modelIndex = model;
        addModelUser(model, parts);
    }

    int32_t a = -1, b = -1, c = -1, shared = -1, own = -1;
    enginetest::BoxRecorder boxes;
};

} // namespace

TEST_F(ColourScene, PartsColourReachesEveryShapeOfTheSubtreesModels) {
    // Creating red doesn't make it the current colour; the shapes made in the set-up keep colour 0
    // until one of the calls below.
    const int32_t red = Qvi_CreateColor();
    EXPECT_EQ(Qvi_GetPartsColor(a), 0); // new shapes took the current colour
    EXPECT_EQ(Qvi_SetPartsColor(c, red), 0);
    // c shares its model with a, so a's shapes change too; b keeps its own.
    EXPECT_EQ(Qvi_GetPartsColor(a), red);
    EXPECT_EQ(getModel(shared)->shapes[1].colour, red);
    EXPECT_EQ(Qvi_GetPartsColor(b), 0);
    // Starting at the root takes in the whole tree, so b's own model changes as well.
    EXPECT_EQ(Qvi_SetPartsColor(0, red), 0);
    EXPECT_EQ(Qvi_GetPartsColor(b), red);

    EXPECT_EQ(Qvi_GetPartsColor(0), -1); // the root has no model: an answer
    EXPECT_EQ(engineLastError(), 0);
    // The model had this one shape, so the part still has a model but no colour to report.
    getModel(own)->deleteShape(0);
    EXPECT_EQ(Qvi_GetPartsColor(b), -1); // a model without shapes

    // Red's index lies within the table, but its slot is now empty, so it is refused like the
    // outside values -1 and 10.
    Qvi_DelColor(red);
    for (auto [parts, colour] : {std::pair{-1, 0}, {999, 0}, {a, red}, {a, -1}, {a, 10}})
        EXPECT_EQ(Qvi_SetPartsColor(parts, colour), kErrBadIndex) << parts << " " << colour;
    EXPECT_EQ(Qvi_GetPartsColor(-1), kErrBadIndex);
    EXPECT_EQ(Qvi_GetPartsColor(999), kErrBadIndex);
}

TEST_F(ColourScene, UsedNumberCountsEveryShapeOfEveryUserOfAModel) {
    const int32_t red = Qvi_CreateColor();
    Qvi_SetPartsColor(b, red);
    // The shared model's two shapes count once for a and once for c: 2 * 2 = 4. Red is on b's
    // single shape and gives 1.
    EXPECT_EQ(Qvi_GetColorUsedNum(0), 4); // two shapes, a model used by a and c
    EXPECT_EQ(Qvi_GetColorUsedNum(red), 1);
    EXPECT_EQ(Qvi_GetColorUsedNum(5), 0); // an empty slot is counted too
    // A count must not come between numbering the colours and writing them, because it replaces
    // the file indices in the map.
    EXPECT_EQ(getColorIndexMap(0), 4);    // the count overwrote the index map

    // A detached subtree is not reachable from the root.
    getParts(0)->removeChild(b);
    setPartsParent(b, -1);
    EXPECT_EQ(Qvi_GetColorUsedNum(red), 0);
    EXPECT_EQ(Qvi_GetColorUsedNum(-1), kErrBadIndex);
    EXPECT_EQ(Qvi_GetColorUsedNum(10), kErrBadIndex);
}

TEST_F(ColourScene, ACreateThatCannotGrowTheTableGivesMinus17) {
    for (int k = 1; k < 10; ++k)
        ASSERT_EQ(Qvi_CreateColor(), k);
    boxes.boxes.clear();
    qvtable::failAllocationAfter(0);
    EXPECT_EQ(Qvi_CreateColor(), kErrTableFull);
    EXPECT_EQ(engineLastError(), kErrTableFull);
    // The failed allocation raises its own message first and the refused creation a second one;
    // the table error is the one that remains as the last error.
    ASSERT_EQ(boxes.boxes.size(), 2u); // memory first, then the table
    EXPECT_EQ(boxes.boxes[0].text, qvtext::sj("メモリが不足しています。"));
    EXPECT_EQ(Qvi_GetMaxColorNum(), 10);
    qvtable::failAllocationAfter(-1);
    // The refused call left no slot half taken, so the next colour gets the index that it would
    // have had.
    EXPECT_EQ(Qvi_CreateColor(), 10);
}

TEST_F(ColourScene, ChangingAColourRebuildsNothingWithoutAContext) {
    ColorRecord r{};
    r.object[0] = 1.0f;
    // The record starts out as zeros, so the opacity has to be set or the colour would be fully
    // transparent.
    r.opacity = 1.0f;
    EXPECT_EQ(Qvi_SetColor(0, &r, nullptr), 0);
    EXPECT_EQ(getColor(0)->object[0], 1.0f);
    EXPECT_STREQ(getColor(0)->name, ""); // a null name string is the empty name
    // No perspective context exists here, so the change reaches the record and the material is
    // left for a later selection to build.
    EXPECT_EQ(getColor(0)->materialSlot, -1);
}
