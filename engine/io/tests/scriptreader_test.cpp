// Scripts written by the test in text and binary form, read into a fresh scene, and every object
// read back through the engine's getters.
#include "../../model/tests/enginetest_support.h"
#include "../../model/tests/texturetest_support.h"
#include "geometry/polygon.h"
#include "io/scenefile.h"
#include "model/colour.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/light.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/shape.h"
#include "qvtest.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One script in either form from the same calls.
class Script {
public:
    // Both forms open with the version: the text form as a decimal line, the binary form as one
    // byte and three zero bytes. Version 2 gives "2\n" or 02 00 00 00.
    Script(bool text, int version) : text_(text) {
        if (text) {
            out_ = std::to_string(version) + "\n";
        } else {
            raw(uint8_t(version));
            raw(0);
            raw(0);
            raw(0);
        }
    }
    // The text form starts a new line before each tag; the binary form has no separator at all.
    // Exactly four characters are copied, so a tag must have at least four.
    Script& tag(const char* t) {
        if (text_)
            out_ += "\n";
        out_.append(t, 4);
        return *this;
    }
    Script& i32(int32_t v) { return number(v, 4); }
    Script& i16(int32_t v) { return number(v, 2); }
    // The text form goes through std::to_string, which keeps six decimals, so 0.5 becomes
    // "0.500000" and anything finer is lost. The binary form copies the float's four bytes in the
    // machine's own order, while number() fixes the order itself by shifting.
    Script& real(float v) {
        if (text_) {
            out_ += " " + std::to_string(v);
        } else {
            uint8_t b[4];
            std::memcpy(b, &v, 4);
            for (uint8_t x : b)
                raw(x);
        }
        return *this;
    }
    Script& vec(float x, float y, float z) { return real(x).real(y).real(z); }
    Script& chr(char c) {
        if (text_)
            out_ += " ";
        out_ += c;
        return *this;
    }
    // A value from 0 to 255 that is spelled out in text but takes one raw byte in binary. chr()
    // differs in that it writes the character itself in both forms.
    Script& byteNumber(int v) {
        if (text_)
            out_ += " " + std::to_string(v);
        else
            raw(uint8_t(v));
        return *this;
    }
    Script& rgb(int r, int g, int b) {
        for (int v : {r, g, b})
            byteNumber(v);
        return *this;
    }
    // Low byte first in both forms: 0x102030 gives " 48 32 16" in text and the bytes 30 20 10 in
    // binary.
    Script& int24(int32_t v) {
        if (text_)
            out_ += " " + std::to_string(v & 0xFF) + " " + std::to_string((v >> 8) & 0xFF) + " " +
                    std::to_string((v >> 16) & 0xFF);
        else
            for (int k = 0; k < 3; ++k)
                raw(uint8_t(v >> (8 * k)));
        return *this;
    }
    // The length goes first, so no terminator is needed and spaces inside a name are kept. In text
    // "room" becomes " 4 room", with exactly one space between the length and the first character.
    Script& str(const std::string& s) {
        i16(int32_t(s.size()));
        if (text_)
            out_ += " ";
        out_ += s;
        return *this;
    }
    // Goes out as it stands in either form, with no separator before it, so it touches whatever
    // was written last.
    Script& garbage(const std::string& bytes) {
        out_ += bytes;
        return *this;
    }
    const std::string& bytes() const { return out_; }

private:
    // Text ignores the width and prints the whole value. Binary writes the lowest bytes first, and
    // the cast to unsigned keeps the shifts well defined for negative values: -1 in two bytes is
    // FF FF.
    Script& number(int32_t v, int bytes) {
        if (text_)
            out_ += " " + std::to_string(v);
        else
            for (int k = 0; k < bytes; ++k)
                raw(uint8_t(uint32_t(v) >> (8 * k)));
        return *this;
    }
    void raw(uint8_t b) { out_ += char(b); }

    bool text_;
    std::string out_;
};

class ScriptReaderTest : public ::testing::Test {
protected:
    // The unit is set after Qvi_Initialize, and the tests that initialize again set it again as
    // well. The bitmap has to be on disk before a script names it in a TXTR or BACK record.
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().lengthUnit = 1; // centimetres: script metres come in times 100
        texturetest::writeChecker(dir.file("wood.bmp"));
    }
    // Runs before the fixture's members are destroyed, so the temporary folder and the box
    // recorder still exist while the engine shuts down.
    void TearDown() override { Qvi_Terminate(); }

    // The loaders take a file name, so the script goes to disk first and each call overwrites the
    // same file. The name string belongs to this method, which frees it after the call whatever
    // the result.
    int32_t load(const Script& script, int32_t parts = 0, bool wizard = false) {
        const std::string path = dir.file("test.qzs");
        qvtest::writeText(path, script.bytes());
        QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
        const int32_t result =
            wizard ? Qvi_LoadWizardScript(parts, &name, 0) : Qvi_LoadScript(parts, &name, 0);
        qvFreeBasicString(name);
        return result;
    }

    // A PART with the given shape records; no children.
    // A negative count leaves the count to the caller (optional records come before it).
    static void part(Script& s, const std::string& name, int shapes) {
        // The head is the name and three vectors, the location first. After the shapes the caller
        // still has to write the number of children, as with i16(0) in the textured polygon test.
        s.tag("PART").str(name).vec(1, 2, 3).vec(0, 0, 90).vec(1, 1, 1);
        if (shapes >= 0)
            s.i16(shapes);
    }
    // The part that all shape records share: name, three vectors, then the colour and texture
    // numbers. These count from 0 through the script's own COLR and TXTR records, and -1 is passed
    // where the shape uses none. The fields of the particular shape must follow directly.
    static void commonShape(Script& s, const char* tag, int colour, int texture) {
        s.tag(tag).str(std::string(tag) + " shape").vec(0.5f, 0, 0).vec(0, 0, 0).vec(1, 2, 3);
        s.i16(colour).i16(texture);
    }
    // The body of an untextured POLY: three corners, then one face with three corner numbers, 0, 1
    // and 2. It fits texture -1 only, because a textured polygon also carries a character before
    // the count and a u and v after each corner.
    static void triangle(Script& s) {
        s.i16(3).vec(0, 0, 0).vec(1, 0, 0).vec(0, 1, 0).i16(0).i16(1).i16(3).i16(0).i16(1).i16(2);
        s.byteNumber(0);
    }

    qvtest::TempDir dir;
    // Keeps the text of the engine's message boxes, so that a failed load can print the first one
    // as its reason.
    enginetest::BoxRecorder boxes;
};

TEST_F(ScriptReaderTest, AVersionOneScriptWithOneEmptyPart) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // Empties the scene before each form. Without it the second pass would find the first
        // pass's part too, and the child count of 1 would not hold.
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().lengthUnit = 1;
        Script s(text, 1);
        s.tag("SHAP");
        // The two zeros at the end are the number of shapes and the number of children. The
        // location is in metres here, so 1, 2, 3 is read as 100, 200, 300 centimetres.
        s.tag("PART").str("room").vec(1, 2, 3).vec(0, 0, 0).vec(1, 1, 1).i16(0).i16(0);
        s.tag("EXIT");
        // The length is given because the expected string holds zero bytes, at which a plain
        // literal would end.
        if (!text)
            EXPECT_EQ(s.bytes().substr(0, 4), std::string("\x01\0\0\0", 4));
        ASSERT_EQ(load(s), 0);
        ASSERT_EQ(getParts(0)->childCount, 1);
        const Qvc_Parts& room = *getParts(getParts(0)->children[0]);
        EXPECT_STREQ(room.name, "room");
        EXPECT_FLOAT_EQ(room.placement.location.x, 100.0f);
        EXPECT_FLOAT_EQ(room.placement.location.z, 300.0f);
        // A part without shapes still gets a model, one with a shape count of 0.
        ASSERT_NE(getModel(room.modelIndex), nullptr);
        EXPECT_EQ(getModel(room.modelIndex)->shapeCount, 0);
    }
}

TEST_F(ScriptReaderTest, EveryRecordKindInBothForms) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().lengthUnit = 1;
        const std::string chair = dir.file("chair.qzm");
        {
            // Builds the scene file that the QZMF record below loads. Its top part is called
            // "seat", so the name "chair" found later can only come from the script.
            const int32_t seat = createChildParts(0);
            getParts(seat)->setName("seat");
            std::vector<uint8_t> thumbnail(60, 0);
            thumbnail[0] = 'B';
            thumbnail[1] = 'M';
            thumbnail[2] = 60; // the file size field the reference's offset comes from
            qvtest::writeFile(chair, thumbnail);
            ASSERT_EQ(saveSceneFile(seat, chair.c_str(), "", 60, 0), 0);
            // Clears the seat out of the scene again, so that the house is the single child of
            // part 0 after the load.
            ASSERT_EQ(Qvi_Initialize(), 0);
            drawInfo().lengthUnit = 1;
        }
        Script s(text, 2);
        // Wall thickness, height and floor thickness in metres; 0.12, 2.4 and 0.2 come back as 12,
        // 240 and 20 centimetres.
        s.tag("THCK").real(0.12f).real(2.4f).real(0.2f);
        s.tag("GINT").real(0.5f);
        // Three lists, each a count followed by its positions: none, then two at 1 and 2, then
        // none. The middle list is the one that guides[1] answers for. GRDP further down has the
        // same layout, with one position in its first list.
        s.tag("GRDW").i16(0).i16(2).real(1).real(2).i16(0);
        s.tag("BACK").chr('C').int24(0x102030);
        s.tag("BACK").chr('I').str(dir.file("wood.bmp"));
        // One path named "tour" with two points, each made of two vectors and four numbers.
        s.tag("LEAD").i16(1).str("tour").i16(2);
        s.vec(0, 0, 1.5f).vec(1, 0, 0).real(45).real(0).real(2).real(3);
        s.vec(1, 0, 1.5f).vec(1, 0, 0).real(45).real(0).real(2).real(0);
        s.tag("SHAP");
        // The first and only colour, so number 0 in the cube's record means "oak". Four colour
        // triples are followed by two single bytes.
        s.tag("COLR").i16(1).str("oak").rgb(255, 0, 0).rgb(10, 10, 10).rgb(255, 255, 255);
        s.rgb(0, 0, 0).byteNumber(255).byteNumber(51);
        s.tag("TXTR").i16(1).str(dir.file("wood.bmp"));
        s.tag("UNIT").i16(1); // centimetres from here on
        part(s, "house", -1);
        // These switches are read back from the part: 'N' as display switch 0, 7 0 7 as handle
        // control 0x707 and 'Y' as layer switch 1.
        s.tag("SHWP").chr('N').tag("LCKP").i16(7).i16(0).i16(7).tag("LYRL").chr('Y');
        s.tag("GRDP").i16(1).real(10).i16(0).i16(0);
        s.i16(11); // the shape count stands after the optional records
        commonShape(s, "CUBE", 0, 0);
        // The cube names texture 0, and its texture settings make up the rest of the record.
        s.chr('P').chr('Z').chr('T').real(2).real(3).chr('M').chr('N').chr('H').real(90);
        // Follows the shape it belongs to. Each number fills one hex digit, the first the lowest,
        // so 1, 2, 3 becomes 0x321 on shape 0.
        s.tag("LCKS").i16(1).i16(2).i16(3);
        commonShape(s, "RING", -1, -1);
        s.real(0.4f).i16(12).i16(8).real(0).real(360).real(0).real(360).chr('S');
        commonShape(s, "WALL", -1, -1);
        s.chr('D').real(0.3f).real(0.6f).real(0.1f).chr('N').chr('O');
        commonShape(s, "ROOF", -1, -1);
        s.chr('K').real(1).real(0.5f).real(0.1f).chr('Y');
        commonShape(s, "PULL", -1, -1);
        // An outline of three points, each an x, a y and a character; the 'N' on the next line
        // closes the third point.
        s.chr('N').i16(3).real(0).real(0).chr('N').real(1).real(0).chr('S').real(0).real(1);
        s.chr('N');
        commonShape(s, "POLY", -1, -1);
        triangle(s);
        commonShape(s, "SPHE", -1, -1);
        s.i16(12).i16(16).real(0).real(180).real(0).real(360).chr('S');
        commonShape(s, "POLE", -1, -1);
        s.real(0.5f).i16(6).chr('N');
        commonShape(s, "CYLI", -1, -1);
        s.real(1).i16(24).real(0).real(360).chr('S');
        commonShape(s, "REVO", -1, -1);
        s.i16(16).real(0).real(360).chr('S').chr('N');
        s.i16(3).real(0).real(0).chr('N').real(1).real(0.5f).chr('S').real(0).real(1).chr('N');
        commonShape(s, "SWEP", -1, -1);
        // The path comes first, two points from z 0 to z 1, and after it the outline of three
        // points that is swept along it.
        s.i16(0).i16(2).vec(0, 0, 0).chr('N').vec(0, 0, 1).chr('N').chr('N');
        s.i16(3).real(0).real(0).chr('N').real(1).real(0).chr('N').real(0).real(1).chr('N');
        s.tag("SPRM").i16(1).i16(0).i16(1).i16(0);
        s.tag("ACTN").i16(1).i16(2).i16(2);
        // The two rows are read back shifted against each other: entry 1 of the action has the
        // second row's size but the time 1.5 from the first row. The size of 0 in y in the second
        // row comes back as 0.0001.
        s.real(1.5f).vec(0, 0, 0).vec(0, 0, 0).vec(1, 1, 1);
        s.real(0).vec(1, 0, 0).vec(0, 0, 45).vec(1, 0, 1);
        s.str("").str("").str("").str("");
        s.i16(1); // children: a scene file loaded as a part
        // Stands where a child's PART would stand and counts as that child. Its location does not
        // follow the UNIT record: 100 is read as 10 centimetres.
        s.tag("QZMF").str("chair").vec(100, 0, 0).vec(0, 0, 0).vec(1, 1, 1).str(chair);
        s.tag("SENS").i16(2).str("door").vec(0, 0, 0).vec(1, 1, 1).i16(1);
        s.str("orphan").vec(0, 0, 0).vec(1, 1, 1).i16(1);
        // A 'D' light with a direction and a 'P' light with a position. The name given to the
        // first is not kept; the check on light 0 below expects a fixed name instead.
        s.tag("LIGT").i16(2).chr('D').str("ignored").rgb(255, 255, 255).rgb(50, 50, 50);
        s.real(1).real(0).real(0).vec(0, 0, -1).chr('Y');
        s.chr('P').str("lamp").rgb(255, 200, 100).rgb(0, 0, 0).real(1).real(0.1f).real(0);
        s.vec(0, 0, 2).chr('N');
        s.tag("VIEW").real(0.1f).real(100).i16(2).str("front").vec(0, -5, 1.5f).vec(0, 1, 0);
        s.real(45).real(0).real(5).str("top").vec(0, 0, 10).vec(0, 0, -1).real(30).real(0);
        s.real(10);
        s.tag("EXIT");
        // The first message box, if there was one, is printed when the load fails.
        ASSERT_EQ(load(s), 0) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);

        float wall = 0, height = 0, floor = 0, grid = 0;
        Qvi_GetHouseInfo(&wall, &height, &floor);
        EXPECT_NEAR(wall, 12.0f, 1e-4f);
        EXPECT_NEAR(height, 240.0f, 1e-3f);
        EXPECT_NEAR(floor, 20.0f, 1e-4f);
        Qvi_GetGridInterval(&grid);
        EXPECT_NEAR(grid, 50.0f, 1e-4f);
        EXPECT_EQ(drawInfo().guides[1].count, 2);
        EXPECT_EQ(Qvi_GetPathNum(), 1);

        ASSERT_EQ(getParts(0)->childCount, 1);
        const int32_t house = getParts(0)->children[0];
        const Qvc_Parts& record = *getParts(house);
        EXPECT_EQ(record.displaySwitch, 0);
        EXPECT_EQ(record.handleControl, 0x707u);
        EXPECT_EQ(record.layerSwitch, 1);
        EXPECT_FLOAT_EQ(record.placement.location.x, 1.0f); // centimetres now
        Qvc_Model& model = *getModel(record.modelIndex);
        ASSERT_EQ(model.shapeCount, 11);
        ASSERT_EQ(record.childCount, 1);
        const Qvc_Parts& chairPart = *getParts(record.children[0]);
        EXPECT_STREQ(chairPart.name, "chair");
        EXPECT_FLOAT_EQ(chairPart.placement.location.x, 10.0f); // 100 mm in centimetres
        EXPECT_EQ(chairPart.childCount, 0);                     // the file's top part, renamed
        EXPECT_EQ(drawInfo().backImageSwitch, 1);
        // The primitive types in the order the shapes were written, CUBE to SWEP. The numbers 0 to
        // 10 each occur once, so a new shape record needs a new entry here and a higher shape
        // count.
        const int32_t types[] = {2, 5, 9, 10, 7, 0, 1, 4, 3, 6, 8};
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(model.shape(k)->primitive->getType(), types[k]) << k;
        EXPECT_EQ(model.shape(0)->handleControl, 0x321u);
        // The number is the engine's own and not the script's, so the check asks just for a valid
        // one.
        EXPECT_GE(model.shape(0)->texture, 0);
        EXPECT_STREQ(getColor(model.shape(0)->colour)->name, "oak");
        float inner = 0, ts = 0, te = 0, rs = 0, re = 0;
        int32_t tube = 0, revolution = 0, sect = 0;
        Qvi_GetRingParameter(record.modelIndex, 1, &inner, &tube, &revolution, &ts, &te, &rs, &re,
                             &sect);
        EXPECT_EQ(tube, 8); // the two counts in reverse order
        EXPECT_EQ(revolution, 12);
        ASSERT_NE(model.action, nullptr);
        Vector3 location, rotation, size;
        float time = 0;
        Qvi_GetActionOffset(record.modelIndex, 1, &time, &location, &rotation, &size);
        EXPECT_FLOAT_EQ(time, 1.5f);
        EXPECT_FLOAT_EQ(size.y, 0.0001f);
        EXPECT_EQ(record.sensorCount, 1); // the orphan sensor acts on nothing
        EXPECT_STREQ(lightIndex().light(0)->name, "\x83\x66\x83\x74\x83\x48\x83\x8b\x83\x67\x8c\xf5"
                                                  "\x8c\xb9");
        EXPECT_EQ(Qvi_GetLightSwitch(0), 1);
    }
}

// The record gives its angles in degrees, as the views answer them: the current camera from the
// first view, a registered viewpoint from the second.
TEST_F(ScriptReaderTest, AViewRecordKeepsItsAnglesInDegrees) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().lengthUnit = 1;
        Script s(text, 2);
        s.tag("SHAP");
        s.tag("PART").str("room").vec(0, 0, 0).vec(0, 0, 0).vec(1, 1, 1).i16(0).i16(0);
        // Two numbers for the whole record and the count of views. Each view then gives its name,
        // eye, direction, field of view, bank and distance.
        s.tag("VIEW").real(0).real(0).i16(2);
        // The direction is a unit vector to four digits: 0.25 + 0.25 + 0.5 = 1. The distance of 28
        // metres must come back as 2800.
        s.str("current").vec(20, -20, 15).vec(-0.5f, 0.5f, -0.7071f).real(40).real(0).real(28);
        s.str("side").vec(0, -9, 1).vec(0, 1, 0).real(55).real(10).real(9);
        s.tag("EXIT");
        ASSERT_EQ(load(s), 0) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        const struct {
            int32_t row;
            const char* name; // the current camera takes the first view's name too
            float fieldOfView, bank, distance;
        } views[] = {{0, "current", 40, 0, 2800}, {1, "side", 55, 10, 900}};
        for (const auto& v : views) {
            SCOPED_TRACE(v.row);
            Vector3 eye{}, direction{};
            float fieldOfView = 0, bank = 0, distance = 0;
            bool found = false;
            // The place of a view within its row is not fixed here, so the row is searched by
            // name. The search ends at the match or at the first index the engine refuses, and the
            // name is freed on each pass.
            for (int32_t index = 0; !found; ++index) {
                QvBasicString name = nullptr;
                const int32_t result = Qvi_GetView(v.row, index, &eye, &direction, &fieldOfView,
                                                   &bank, &distance, &name);
                found = result == 0 && name && std::strcmp(name, v.name) == 0;
                qvFreeBasicString(name);
                if (result != 0)
                    break;
            }
            ASSERT_TRUE(found);
            EXPECT_NEAR(fieldOfView, v.fieldOfView, 1e-3f);
            EXPECT_NEAR(bank, v.bank, 1e-3f);
            EXPECT_NEAR(distance, v.distance, 1e-2f); // metres in the script, centimetres now
        }
    }
}

// A textured polygon's corners carry their u and v in the order the record gives them.
TEST_F(ScriptReaderTest, ATexturedPolygonKeepsEachCornersUAndV) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ASSERT_EQ(Qvi_Initialize(), 0);
        drawInfo().lengthUnit = 1;
        Script s(text, 2);
        s.tag("SHAP");
        s.tag("TXTR").i16(1).str(dir.file("wood.bmp"));
        part(s, "slab", 1);
        commonShape(s, "POLY", -1, 0);
        s.chr('D');
        // Six different values, so that swapped corners or a swapped u and v would show. All are
        // multiples of an eighth, which both a float and the six decimals of the text form hold
        // exactly.
        const float uv[3][2] = {{0.125f, 0.875f}, {0.25f, 0.75f}, {0.375f, 0.625f}};
        s.i16(3);
        s.vec(0, 0, 0).real(uv[0][0]).real(uv[0][1]);
        s.vec(1, 0, 0).real(uv[1][0]).real(uv[1][1]);
        s.vec(0, 1, 0).real(uv[2][0]).real(uv[2][1]);
        s.i16(0).i16(1).i16(3).i16(0).i16(1).i16(2).byteNumber(0);
        s.i16(0);
        s.tag("EXIT");
        ASSERT_EQ(load(s), 0) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        ASSERT_EQ(getParts(0)->childCount, 1);
        const Qvc_Model& model = *getModel(getParts(getParts(0)->children[0])->modelIndex);
        ASSERT_EQ(model.shapeCount, 1);
        // Gives null for any other kind of primitive, so the check below also proves the type
        // before the corners are read.
        const auto* polygon = dynamic_cast<const Qvc_Polygon*>(model.shape(0)->primitive);
        ASSERT_NE(polygon, nullptr);
        ASSERT_EQ(polygon->vertexCount, 3);
        ASSERT_NE(polygon->texCoords, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(polygon->texCoords[k].u, uv[k][0]) << k;
            EXPECT_FLOAT_EQ(polygon->texCoords[k].v, uv[k][1]) << k;
        }
    }
}

TEST_F(ScriptReaderTest, WizardScriptsFillTheGivenPart) {
    // The PART record of a wizard script is read into this part and not added below it, hence no
    // children and two shapes on the target itself afterwards.
    const int32_t target = createChildParts(0);
    Script s(false, 2);
    s.tag("SHAP");
    part(s, "wizard", 2);
    commonShape(s, "POLY", -1, -1);
    triangle(s);
    commonShape(s, "POLY", -1, -1);
    triangle(s);
    s.i16(0).tag("EXIT");
    // Set to a known value so that the -1 found after the load must come from the load. The script
    // has no THCK or GINT record, and a wizard load then answers -1 for wall, height and grid.
    drawInfo().wallThickness = 5.0f;
    ASSERT_EQ(load(s, target, true), 0);
    EXPECT_EQ(getParts(target)->childCount, 0);
    EXPECT_EQ(getModel(getParts(target)->modelIndex)->shapeCount, 2);
    float wall = 0, height = 0, floor = 0, grid = 0;
    Qvi_GetHouseInfo(&wall, &height, &floor);
    EXPECT_EQ(wall, -1.0f);
    EXPECT_EQ(height, -1.0f);
    Qvi_GetGridInterval(&grid);
    EXPECT_EQ(grid, -1.0f);
}

// A plug-in script fills the shape it is given and answers the load's result like the other
// entries, so that the caller can take back a shape a failed script left empty.
TEST_F(ScriptReaderTest, PluginScriptsAnswerTheResultOfTheLoad) {
    const int32_t model = Qvi_CreateModel();
    ASSERT_GE(model, 0);
    ASSERT_EQ(Qvi_AddModel(0, model), 0);
    Script good(true, 1);
    // No number of children follows the shapes in this script, and the load still answers 0.
    good.tag("SHAP");
    part(good, "plug", 1);
    commonShape(good, "POLY", -1, -1);
    triangle(good);
    good.tag("EXIT");
    Script broken(true, 1);
    broken.tag("SHAP");
    part(broken, "plug", 1);
    commonShape(broken, "POLY", -1, -1);
    // Announces two corners and ends after one. This gives -12, while a file that cannot be found
    // gives -11.
    broken.i16(2).vec(0, 0, 0);
    const struct {
        const char* what;
        const Script* script;
        int32_t result;
    } cases[] = {{"good", &good, 0}, {"broken", &broken, -12}, {"missing file", nullptr, -11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new shape for each case, so that a failed load cannot affect the next one.
        const int32_t shape = Qvi_CreateShape(model, 11);
        ASSERT_GE(shape, 0);
        // The missing file needs a name of its own, since plugin.qzs is still on disk from the
        // cases before.
        const std::string path = dir.file(c.script ? "plugin.qzs" : "absent.qzs");
        if (c.script)
            qvtest::writeText(path, c.script->bytes());
        QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
        EXPECT_EQ(Qvi_LoadPluginScript(0, model, shape, &name, 0), c.result);
        qvFreeBasicString(name);
    }
}

TEST_F(ScriptReaderTest, SlidingOverGarbageAndFailures) {
    Script good(true, 1);
    // Text that is no tag is skipped until SHAP is found at the start of its own line.
    good.garbage("  xx junk ");
    good.tag("SHAP");
    part(good, "room", 0);
    good.i16(0).tag("EXIT");
    // The room loaded here stays in the scene for the rest of the test. The engine is not
    // initialized again, so a child count still at 1 shows that a failed script added nothing.
    EXPECT_EQ(load(good), 0);
    EXPECT_EQ(getParts(0)->childCount, 1);

    struct Case {
        const char* what;
        std::string bytes;
    };
    Script hidesExit(true, 1);
    // The tag directly follows other letters and is not taken for an end: the load runs on to the
    // end of the file and fails.
    hidesExit.garbage("zzEXIT");
    Script badSmooth(true, 1);
    badSmooth.tag("SHAP");
    part(badSmooth, "broken", 1);
    commonShape(badSmooth, "POLE", -1, -1);
    // The same fields as the valid POLE further up, apart from the last character.
    badSmooth.real(1).i16(6).chr('Q');
    Script shortPolygon(true, 1);
    shortPolygon.tag("SHAP");
    part(shortPolygon, "broken", 1);
    commonShape(shortPolygon, "POLY", -1, -1);
    shortPolygon.i16(2).vec(0, 0, 0).vec(1, 0, 0);
    Script tooManyLights(true, 1);
    tooManyLights.tag("LIGT").i16(16);
    Script missingTexture(true, 1);
    // The fixture writes wood.bmp and nothing by this name.
    missingTexture.tag("SHAP").tag("TXTR").i16(1).str(dir.file("none.bmp"));
    const Case cases[] = {
        {"EXIT hidden in garbage", hidesExit.bytes()},
        {"a smooth char outside N and S", badSmooth.bytes()},
        {"a polygon of two vertices", shortPolygon.bytes()},
        {"sixteen lights", tooManyLights.bytes()},
        {"a missing texture file", missingTexture.bytes()},
        {"the end of the file", "1\nSHAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::writeText(dir.file("bad.qzs"), c.bytes);
        QvBasicString name =
            qvAllocBasicString(dir.file("bad.qzs").data(), uint32_t(dir.file("bad.qzs").size()));
        EXPECT_EQ(Qvi_LoadScript(0, &name, 0), -12);
        qvFreeBasicString(name);
        EXPECT_EQ(getParts(0)->childCount, 1); // the SHAP that failed left nothing
        EXPECT_EQ(searchPathCount(0), 0);      // the temporary entry is gone again
    }
}

} // namespace
