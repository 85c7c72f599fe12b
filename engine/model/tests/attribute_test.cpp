// The attribute record and table: text, objects, copies with memory running out, and the
// scene-file record in both layouts with its damaged forms.
#include "model/attribute.h"

#include "base/blockstream.h"
#include "base/filestream.h"
#include "enginetest_support.h"
#include "lefields.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "qvtest.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::le16;
using qvtest::le32;
using qvtest::readBytes;
using qvtest::writeBytes;

// The 256-byte text field as the file holds it: the text and zeros.
std::string field(const std::string& text) {
    // Expects at most 256 bytes of text, since resize would cut a longer one without a word.
    std::string f = text;
    f.resize(256, '\0');
    return f;
}

// Works on the bare attribute table with no engine started. The table, both search path lists, the
// last error and the allocation counter are global, so they are reset around each test.
class Attributes : public ::testing::Test {
protected:
    void SetUp() override {
        // The capacity of 20 is relied on below: tests fill 20 slots to force a growth on the next
        // create, or check that the capacity is still 20 after a failure.
        ASSERT_TRUE(initAttributeTable(20));
        clearSearchPaths(0);
        clearSearchPaths(1);
        clearEngineError();
    }
    void TearDown() override {
        // Disarms a planned failure that a test may leave behind when an ASSERT ends it early;
        // otherwise the next test's allocations would fail. The argument is the number of
        // allocations let through before one fails, and -1 turns this off.
        qvtable::failAllocationAfter(-1);
        freeAttributeTable();
        clearSearchPaths(0);
        clearSearchPaths(1);
    }

    // A new attribute with the text and objects given.
    int32_t attribute(const std::string& text, std::vector<std::string> objects = {}) {
        const int32_t n = createAttribute();
        EXPECT_GE(n, 0);
        // The record is looked up again by index for each call, so no pointer into the table is
        // held across calls.
        getAttribute(n)->setText(text.c_str());
        for (const std::string& name : objects)
            EXPECT_EQ(getAttribute(n)->addObject(name.c_str()), 0);
        return n;
    }

    enginetest::BoxRecorder boxes;
};

} // namespace

TEST_F(Attributes, ANewAttributeIsEmptyWithItsOwnIndex) {
    const int32_t n = createAttribute();
    EXPECT_EQ(n, 0);
    const Qvc_Attribute* a = getAttribute(n);
    EXPECT_EQ(a->ownIndex, 0);
    EXPECT_STREQ(a->text, "");
    EXPECT_EQ(a->include, 0);
    EXPECT_EQ(a->objectCount, 0);
    EXPECT_EQ(getAttributeOwner(n), -1);
    // A record built outside the table has no slot, hence -1. The same value in a scene file means
    // that there is no attribute.
    const Qvc_Attribute loose;
    EXPECT_EQ(loose.ownIndex, -1);
}

TEST_F(Attributes, TheTableGrowsByThreeAndAFailedGrowthMakesNothing) {
    // Takes slots 0 to 19, so that the next create has to grow the table.
    for (int k = 0; k < 20; ++k)
        createAttribute();
    EXPECT_EQ(attributeTable().capacity(), 20);
    qvtable::failAllocationAfter(1); // the second of the table's arrays
    EXPECT_EQ(createAttribute(), -1);
    EXPECT_EQ(engineLastError(), kErrMemory);
    EXPECT_EQ(attributeTable().capacity(), 20);
    qvtable::failAllocationAfter(-1);
    // The retry gets index 20, the one the failed create would have had, so the failure used up no
    // slot. Growing by three takes the capacity from 20 to 23.
    EXPECT_EQ(createAttribute(), 20);
    EXPECT_EQ(attributeTable().capacity(), 23);
}

TEST_F(Attributes, TextKeeps255BytesAndNothingOfAnEarlierText) {
    Qvc_Attribute a;
    // 256 characters are one too many for the 256-byte field, which also needs its terminating
    // zero: 255 remain.
    a.setText(std::string(256, 'x').c_str());
    EXPECT_EQ(std::strlen(a.text), 255u);
    a.setText("short");
    EXPECT_STREQ(a.text, "short");
    // The zeros behind the text matter because the plain record writes all 256 bytes of the field;
    // leftovers of the long text would end up in the scene file.
    for (std::size_t k = 5; k < sizeof a.text; ++k)
        ASSERT_EQ(a.text[k], '\0') << k;
    // Never cut inside a two-byte character.
    const std::string kana = qvtext::sj("あ");
    // 254 bytes and a two-byte character make 256. One byte would still fit, but it would be half
    // a character, so the whole character is dropped and 254 remain.
    std::string text(254, 'y');
    text += kana;
    a.setText(text.c_str());
    EXPECT_EQ(std::strlen(a.text), 254u);
}

// Text and objects are cleared in both orders. ownIndex has to survive the first clearing and drop
// to -1 with the second, because a record with -1 is saved as no attribute at all.
TEST_F(Attributes, OwnIndexGoesBackToMinusOneOnceNothingIsHeld) {
    const int32_t n = attribute("name", {"a.dat"});
    Qvc_Attribute* a = getAttribute(n);
    a->setInclude(1);
    a->clearText();
    EXPECT_EQ(a->include, 0);
    EXPECT_EQ(a->ownIndex, n); // an object name remains
    a->clearObjects();
    EXPECT_EQ(a->ownIndex, -1);
    EXPECT_EQ(a->objectCount, 0);
    EXPECT_EQ(a->objects, nullptr);

    const int32_t m = attribute("text", {"b.dat"});
    getAttribute(m)->clearObjects();
    EXPECT_EQ(getAttribute(m)->ownIndex, m); // the text remains
    getAttribute(m)->clearText();
    EXPECT_EQ(getAttribute(m)->ownIndex, -1);
}

TEST_F(Attributes, ObjectsAreAppendedInOrderAndMemoryFailuresChangeNothing) {
    Qvc_Attribute a;
    EXPECT_EQ(a.addObject("first"), 0);
    EXPECT_EQ(a.addObject("second"), 0);
    // Adding an object takes two allocations. Failing the first and then the second shows that the
    // old list is replaced only once both have succeeded.
    for (int32_t failAt : {0, 1}) { // the name's copy, then the new array
        qvtable::failAllocationAfter(failAt);
        EXPECT_EQ(a.addObject("third"), kErrMemory) << failAt;
        qvtable::failAllocationAfter(-1);
        // ASSERT and not EXPECT, as the next lines read the objects as strings and a shorter list
        // would give them null pointers.
        ASSERT_EQ(a.objectCount, 2);
        EXPECT_STREQ(a.object(0), "first");
        EXPECT_STREQ(a.object(1), "second");
    }
    EXPECT_EQ(a.object(2), nullptr);
    EXPECT_EQ(a.object(-1), nullptr);
}

TEST_F(Attributes, CopiesAreDeepAndAFailedCopyHoldsNoObjects) {
    Qvc_Attribute source;
    source.setText("lamp");
    source.setInclude(1);
    source.addObject("one");
    source.addObject("two");
    Qvc_Attribute copy;
    // Gives the target a list of its own first. The count of 2 below, and not 3, shows that
    // copying replaces the list instead of adding to it.
    copy.addObject("old");
    EXPECT_EQ(copy.copyFrom(source), 0);
    EXPECT_STREQ(copy.text, "lamp");
    EXPECT_EQ(copy.include, 1);
    ASSERT_EQ(copy.objectCount, 2);
    // Compares the addresses, not the characters: the copy must have its own storage, or both
    // records would free the same name.
    EXPECT_NE(copy.object(0), source.object(0));
    EXPECT_STREQ(copy.object(1), "two");

    // With 2 let through, the array and the first name succeed and the second name fails, so a
    // half-filled list has to be dropped. The text has been copied by then and stays.
    for (int32_t failAt : {0, 2}) { // the array, the second name
        Qvc_Attribute failed;
        qvtable::failAllocationAfter(failAt);
        EXPECT_EQ(failed.copyFrom(source), kErrMemory) << failAt;
        qvtable::failAllocationAfter(-1);
        EXPECT_STREQ(failed.text, "lamp");
        EXPECT_EQ(failed.objectCount, 0);
        EXPECT_EQ(failed.objects, nullptr);
    }
}

// ---- Scene file ---------------------------------------------------------------------------------

TEST_F(Attributes, PlainRecordWritesTheFieldWholeAndNamesBehindTheirSearchPath) {
    qvtest::TempDir dir;
    // The folder is entered with its closing slash. The file below it is then written as
    // "shade.dat", 9 bytes, while the name outside the search path keeps its full 16 bytes.
    insertSearchPath(1, 0, (dir.path() + "/").c_str());
    const int32_t n = attribute("lamp", {dir.path() + "/shade.dat", "/elsewhere/x.dat"});
    getAttribute(n)->setInclude(1);
    attributeTable().clearIndexMap();
    // The writer raises the counter before using it, so starting from -1 gives the first record
    // the file number 0.
    setAttributesWrittenCounter(-1);
    const std::string path = dir.file("plain.qzm");
    {
        // The inner block ends the stream's life before the file is read back, so that the record
        // is complete on disk.
        Qvc_FileStream out(path.c_str(), "wb");
        EXPECT_EQ(getAttribute(n)->saveFilePlain(out), 0);
    }
    // The record in order: file number, text length, text field, include flag, a 16-bit object
    // count, a length and the bytes for each name without a terminator, and three end words of -1.
    EXPECT_EQ(readBytes(path), le32(0) + le32(256) + field("lamp") + le32(1) + le16(2) + le32(9) +
                                   "shade.dat" + le32(16) + "/elsewhere/x.dat" + le32(-1) +
                                   le32(-1) + le32(-1));
    EXPECT_EQ(attributesWrittenCounter(), 0);
    EXPECT_EQ(getAttributeIndexMap(n), 0); // numbered as it was written
}

TEST_F(Attributes, RecordsReadBackInBothLayouts) {
    qvtest::TempDir dir;
    // The file must really exist, because the reader gives a bare name its folder back only if it
    // finds the file there. "gone.dat" is not created and so comes back as it was written.
    qvtest::writeText(dir.file("shade.dat"), "x");
    insertSearchPath(1, 0, (dir.path() + "/").c_str());
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "plain");
        ASSERT_TRUE(initAttributeTable(20));
        const int32_t first = attribute("lamp", {dir.path() + "/shade.dat", "gone.dat"});
        getAttribute(first)->setInclude(1);
        // The longest text there is, and no objects. Written as the second record, it is read
        // correctly only if the first one was consumed to its exact end.
        const int32_t second = attribute(std::string(255, 'z'));
        attributeTable().clearIndexMap();
        // The file numbers 0 and 1 are entered by hand; they are the same numbers that the plain
        // writer counts up to from -1.
        setAttributeIndexMap(first, 0);
        setAttributeIndexMap(second, 1);
        setAttributesWrittenCounter(-1);
        const std::string path = dir.file(framed ? "a10.qzm" : "a8.qzm");
        {
            std::unique_ptr<Qvc_FileStream> out;
            if (framed) {
                // The framed layout needs the block stream and version 10 set on it, when writing
                // here and again when reading below. The plain file is written through a stream
                // with no version set.
                out = std::make_unique<Qvc_BlockStream>(path.c_str(), "wb", 10);
                out->setVersion(10);
            } else {
                out = std::make_unique<Qvc_FileStream>(path.c_str(), "wb");
            }
            for (int32_t a : {first, second})
                EXPECT_EQ(framed ? getAttribute(a)->saveFile(*out)
                                 : getAttribute(a)->saveFilePlain(*out),
                          0);
        }

        // Starts a new table, so whatever is found in it later came from the file and not from the
        // records just saved.
        ASSERT_TRUE(initAttributeTable(20));
        // Shifts the slots against the file numbers: file number 0 lands in slot 1 and number 1 in
        // slot 2. Without this the two would be equal and a mix-up could not be seen.
        createAttribute(); // slot 0 taken
        attributeTable().clearIndexMap();
        setAttributesWrittenCounter(0);
        std::unique_ptr<Qvc_FileStream> in;
        if (framed) {
            in = std::make_unique<Qvc_BlockStream>(path.c_str(), "rb", 10);
            in->setVersion(10);
        } else {
            in = std::make_unique<Qvc_FileStream>(path.c_str(), "rb");
        }
        // The second argument becomes the owner of the loaded attribute. Here 7 and 8 are mere
        // numbers, as no model is created in this test.
        EXPECT_EQ(Qvc_Attribute::loadFile(*in, 7), 1);
        EXPECT_EQ(Qvc_Attribute::loadFile(*in, 8), 2);
        EXPECT_EQ(in->remainingBytes(), 0);
        const Qvc_Attribute* a = getAttribute(1);
        EXPECT_STREQ(a->text, "lamp");
        EXPECT_EQ(a->include, 1);
        EXPECT_EQ(a->ownIndex, 1);
        ASSERT_EQ(a->objectCount, 2);
        EXPECT_EQ(std::string(a->object(0)), dir.path() + "/shade.dat"); // found on the path
        EXPECT_STREQ(a->object(1), "gone.dat");
        EXPECT_EQ(getAttributeOwner(1), 7);
        EXPECT_EQ(std::strlen(getAttribute(2)->text), 255u);
        EXPECT_EQ(getAttributeOwner(2), 8);
        EXPECT_EQ(getAttributeIndexMap(0), 1);
        EXPECT_EQ(getAttributeIndexMap(1), 2);
        // Loading moves the counter too: from 0, two records take it to 2.
        EXPECT_EQ(attributesWrittenCounter(), 2);
    }
}

TEST_F(Attributes, ARecordWithoutAttributeGivesMinusOne) {
    qvtest::TempDir dir;
    const std::string path = dir.file("none.qzm");
    // The 99 stands behind the record as a marker. Of the 8 bytes in the file only the first 4
    // belong to the record, so 4 must be left over.
    writeBytes(path, le32(-1) + le32(99));
    Qvc_FileStream in(path.c_str(), "rb");
    // Here -1 is an answer and not a failure: the last error stays 0 and no slot is taken.
    EXPECT_EQ(Qvc_Attribute::loadFile(in, 3), -1);
    EXPECT_EQ(engineLastError(), 0);
    EXPECT_EQ(attributeTable().firstEmpty(), 0);
    EXPECT_EQ(in.remainingBytes(), 4); // nothing more is read

    // A record outside the table is written the same way.
    Qvc_Attribute loose;
    // The text is set, but ownIndex is still -1. That index alone decides what is written, so the
    // text does not reach the file.
    loose.setText("loose");
    const std::string out = dir.file("loose.qzm");
    {
        Qvc_FileStream stream(out.c_str(), "wb");
        EXPECT_EQ(loose.saveFilePlain(stream), 0);
    }
    EXPECT_EQ(readBytes(out), le32(-1));
}

TEST_F(Attributes, DamagedRecordsFailWithReadErrorAndLeaveNoAttribute) {
    const std::string tail = le32(-1) + le32(-1) + le32(-1);
    // The cases damage one thing at a time. The text of 300 bytes is really present in the file,
    // so a check against the file size would pass it and only the 256-byte limit stops it. The
    // 1000 objects are claimed with 5 bytes left to read.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text longer than the field",
         le32(0) + le32(300) + std::string(300, 't') + le32(1) + le16(0) + tail},
        {"text longer than the file", le32(0) + le32(256) + "abc"},
        {"negative text length", le32(0) + le32(-1) + le32(1) + le16(0) + tail},
        {"more objects than the file holds",
         le32(0) + le32(4) + "text" + le32(1) + le16(1000) + le32(1) + "a"},
        {"name longer than the file",
         le32(0) + le32(4) + "text" + le32(1) + le16(1) + le32(50) + "short" + tail},
        {"negative name length", le32(0) + le32(4) + "text" + le32(1) + le16(1) + le32(-3) + tail},
        {"end words missing", le32(0) + le32(4) + "text" + le32(1) + le16(0) + le32(-1)},
        {"file index below -1", le32(-9) + le32(4) + "text" + le32(1) + le16(0) + tail},
        {"file index no growth reaches", le32(400) + le32(4) + "text" + le32(1) + le16(0) + tail},
        {"no file index", "x"},
    };
    qvtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("damaged.qzm");
        writeBytes(path, c.bytes);
        // The map is cleared for every case, but the table is kept. A slot or a growth left behind
        // by one case would therefore also show in the checks of those after it.
        attributeTable().clearIndexMap();
        Qvc_FileStream in(path.c_str(), "rb");
        EXPECT_EQ(Qvc_Attribute::loadFile(in, 0), kErrRead) << c.what;
        EXPECT_EQ(engineLastError(), kErrRead) << c.what;
        EXPECT_EQ(attributeTable().firstEmpty(), 0) << c.what;
        EXPECT_EQ(attributeTable().capacity(), 20) << c.what;
    }
}

TEST_F(Attributes, AnAttributeThatCannotBeHadLeavesNothingBehind) {
    for (int k = 0; k < 20; ++k)
        createAttribute();
    qvtest::TempDir dir;
    const std::string path = dir.file("full.qzm");
    // A sound record with one object, so the failure can come only from the full table and the
    // planned allocation failure.
    writeBytes(path, le32(0) + le32(4) + "text" + le32(1) + le16(1) + le32(5) + "a.dat" + le32(-1) +
                         le32(-1) + le32(-1));
    attributeTable().clearIndexMap();
    Qvc_FileStream in(path.c_str(), "rb");
    qvtable::failAllocationAfter(2); // the names read first, then the table's first array
    EXPECT_EQ(Qvc_Attribute::loadFile(in, 0), kErrMemory);
    EXPECT_EQ(attributeTable().capacity(), 20);
    // The file number must not be mapped when the load fails, or later lookups would lead to a
    // slot that was never filled.
    EXPECT_EQ(getAttributeIndexMap(0), -1);
}

// ---- Attribute totals -----------------------------------------------------------------------

namespace {

// Unlike the tests above, these run on an engine that has been initialized, as the totals need
// parts and models besides attributes. Parts 0 is there from the start and serves as the root.
class AttributeTotals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override {
        qvtable::failAllocationAfter(-1);
        Qvi_Terminate();
    }

    static int32_t child(int32_t parent) {
        const int32_t p = createParts();
        EXPECT_GE(p, 0);
        // The link is set in both directions: the parent lists the child and the child knows its
        // parent.
        getParts(parent)->addChild(p);
        setPartsParent(p, parent);
        return p;
    }
    static void attach(int32_t parts, int32_t model) {
        // Parts and model refer to each other here as well: the parts holds the model's index, and
        // the model has the parts among its users.
        getParts(parts)->modelIndex = model;
        addModelUser(model, parts);
    }
    // A model with an attribute of the text and include flag.
    static int32_t modelWith(const std::string& text, int32_t include) {
        const int32_t m = createModel();
        const int32_t a = Qvi_CreateAttribute();
        EXPECT_EQ(Qvi_AddAttribute(m, a), a);
        QvBasicString s = qvAllocBasicString(text.data(), uint32_t(text.size()));
        EXPECT_EQ(Qvi_SetAttribute(a, &s, include), 0);
        qvFreeBasicString(s);
        return m;
    }
    static std::string line(const std::string& text) {
        std::string padded = text;
        // Blanks fill the text to 256 columns; with two quotes and the line end a line has 260
        // bytes.
        padded.resize(256, ' ');
        return "\"" + padded + "\"\r\n";
    }
    // Every call writes its file anew, so a test can use one path repeatedly and see just the
    // lines of the last call.
    static std::string totals(int32_t parts, const std::string& path) {
        QvBasicString p = qvAllocBasicString(path.data(), uint32_t(path.size()));
        EXPECT_EQ(Qvi_AttributeInfFileOut(parts, &p), 0);
        qvFreeBasicString(p);
        return qvtest::readText(path);
    }

    enginetest::BoxRecorder boxes;
};

} // namespace

TEST_F(AttributeTotals, OneLeftJustifiedLinePerIncludedParts) {
    // The columns as the modeller fills them: name 48, model number 48, price 16, remarks 144.
    std::string catalogue = std::string("Chair") + std::string(43, ' ') + "C-100" +
                            std::string(43, ' ') + "12000" + std::string(11, ' ') + "oak";
    // The catalogue text has 48 + 48 + 16 + 3 = 115 bytes; the columns up to 256 are filled with
    // blanks when the line is written.
    const int32_t chair = modelWith(catalogue, 1);
    const int32_t hidden = modelWith("not counted", 0);
    const int32_t lamp = modelWith(qvtext::sj("照明"), 1);
    const int32_t a = child(0);
    const int32_t b = child(a);
    const int32_t c = child(0);
    // Created after c but placed below a, so the order of the tree differs from the order of the
    // indices. Output by index would give chair, chair, lamp instead of chair, lamp, chair.
    const int32_t d = child(a);
    attach(a, chair);
    attach(b, hidden);
    attach(c, chair); // a model shared by two parts gives a line for each
    attach(d, lamp);

    qvtest::TempDir dir;
    const std::string path = dir.file("~attotal.tmp");
    // Pre-order: a, b, d below a, then c.
    const std::string all = totals(0, path);
    EXPECT_EQ(all, line(catalogue) + line(qvtext::sj("照明")) + line(catalogue));
    EXPECT_EQ(all.size(), 3u * 260u);
    EXPECT_EQ(all.substr(1, 48), catalogue.substr(0, 48)); // the name starts behind the quote
    // Starting at a takes in a itself and what lies below it, but not its sibling c. Starting at b
    // gives nothing, as the include flag of its attribute is 0.
    EXPECT_EQ(totals(a, path), line(catalogue) + line(qvtext::sj("照明")));
    EXPECT_EQ(totals(b, path), "");

    // A text of 255 bytes keeps one blank before the closing quote.
    const int32_t full = modelWith(std::string(300, 'x'), 1);
    attach(b, full);
    const std::string longest = totals(b, path);
    EXPECT_EQ(longest, "\"" + std::string(255, 'x') + " \"\r\n");
}

TEST_F(AttributeTotals, ADamagedTreeIsWalkedOnce) {
    const int32_t a = child(0);
    attach(a, modelWith("once", 1));
    // A walk that simply followed the children would go round forever from here. One line for a
    // shows that it ends and counts no parts twice.
    getParts(a)->addChild(0); // a loop back to the root
    qvtest::TempDir dir;
    EXPECT_EQ(totals(0, dir.file("loop.tmp")), line("once"));
}

TEST_F(AttributeTotals, ACreateThatCannotGrowTheTableGivesMinus17) {
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(Qvi_CreateAttribute(), k);
    qvtable::failAllocationAfter(2); // the owner column of the grown table
    // The exported routine reports a full table where createAttribute itself leaves kErrMemory as
    // the last error, so the code is changed on the way out.
    EXPECT_EQ(Qvi_CreateAttribute(), kErrTableFull);
    EXPECT_EQ(engineLastError(), kErrTableFull);
    EXPECT_EQ(attributeTable().capacity(), 20);
    qvtable::failAllocationAfter(-1);
    EXPECT_EQ(Qvi_CreateAttribute(), 20);
}

TEST_F(AttributeTotals, AnAttributeTheModelGaveUpNoLongerDetachesIt) {
    const int32_t m = modelWith("first", 1);
    // Read before the second attribute is added, since afterwards the model no longer leads to the
    // first one.
    const int32_t first = getModel(m)->attributeIndex;
    const int32_t second = Qvi_CreateAttribute();
    Qvi_AddAttribute(m, second);
    // The attribute the model held before no longer detaches it.
    EXPECT_EQ(attachedModel(first), -1);
    EXPECT_EQ(attachedModel(second), m);
    EXPECT_EQ(Qvi_DelAttributeInf(first), first);
    EXPECT_EQ(getModel(m)->attributeIndex, second);
}
