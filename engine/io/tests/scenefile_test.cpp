// Scene files saved and loaded through the engine: byte facts of the layout, round trips in
// both formats, part files with unit conversion, embedded files, thumbnails, and damaged files
// that must leave the scene as it was.
#include "io/scenefile.h"
#include "io/usedfiles.h"

#include "../../model/tests/enginetest_support.h"
#include "../../model/tests/texturetest_support.h"
#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/sensor.h"
#include "model/shape.h"
#include "model/texture.h"
#include "productregistry/productregistry.h"
#include "qvtest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text is built from the byte range, so zero bytes stay in it and every position in the text
// equals the offset in the file. Searching for markers in binary data depends on that.
std::string bytesAsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Copies the four bytes instead of casting, as the offset need not be aligned. The value is read
// in the byte order of the running machine, and the caller makes sure that offset + 4 lies within
// the bytes.
int32_t int32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
}

// A thumbnail stand-in: a BMP file header whose size field gives its length.
std::vector<uint8_t> thumbnail(uint32_t size) {
    // The size must be at least 6, since the size field fills bytes 2 to 5. The 0x77 filler makes
    // a changed thumbnail show up in comparisons.
    std::vector<uint8_t> b(size, 0x77);
    b[0] = 'B';
    b[1] = 'M';
    std::memcpy(&b[2], &size, 4);
    return b;
}

// Holds the part indexes a, b and c, the file path and the recorded message boxes for one test.
// The engine is global, so a test that loads what it saved calls Qvi_Initialize again in between
// to start from an emptied scene; a, b and c mean nothing after that until buildScene sets them
// anew.
class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        regSetProductCode(7019);
        ASSERT_EQ(Qvi_Initialize(), 0);
        // Both lists start empty, so a test sees only the folders it inserts itself. List 0
        // matters most here, as embedded pictures are extracted into its folder.
        clearSearchPaths(0);
        clearSearchPaths(1);
    }
    void TearDown() override {
        clearSearchPaths(0);
        clearSearchPaths(1);
        Qvi_Terminate();
        regSetProductCode(6604);
    }

    // A child of the parent with a model of the given shapes, placed at x.
    int32_t addPart(int32_t parent, const char* name, std::vector<int32_t> shapes, float x) {
        // Index 0 is the root, so a new part must come out above 0. The y and z values are the
        // same for every part, and describe compares x alone.
        const int32_t p = createChildParts(parent);
        EXPECT_GT(p, 0);
        getParts(p)->setName(name);
        getParts(p)->placement.setLocation(x, 2.0f, 3.0f);
        // With an empty shape list the part gets no model at all, and describe then leaves out the
        // model text.
        if (!shapes.empty()) {
            const int32_t m = createModel();
            EXPECT_EQ(addPartsModel(p, m), 0);
            for (int32_t type : shapes)
                EXPECT_GE(getModel(m)->createShape(type), 0);
        }
        return p;
    }

    // A small house: two parts under the root sharing one model, a third with its own model
    // below the first.
    void buildScene() {
        // The second part takes the model of the first, so the user count in describe tells a
        // shared model from two equal copies. The third hangs below the first, which gives the
        // tree a second level.
        a = addPart(0, "walls", {kShapeCube, kShapeCylinder}, 10.0f);
        b = createChildParts(0);
        getParts(b)->setName("more walls");
        ASSERT_EQ(addPartsModel(b, getParts(a)->modelIndex), 0);
        c = addPart(a, "lamp", {kShapeSphere}, 5.0f);
    }

    // Saves the parts to path and returns the whole file, thumbnail included, so offsets into the
    // scene data start at thumb. The thumbnail has to be on disk first because saveSceneFile
    // writes behind it; without one, the old file is removed so that nothing from an earlier save
    // can play a part.
    std::vector<uint8_t> save(int32_t parts, int32_t flags, const std::string& comment = "",
                              uint32_t thumb = 0) {
        if (thumb)
            qvtest::writeFile(path, thumbnail(thumb));
        else
            fs::remove(path);
        EXPECT_EQ(saveSceneFile(parts, path.c_str(), comment.c_str(), int32_t(thumb), flags), 0);
        return qvtest::readFile(path);
    }

    // The tree below p as text, for comparing scenes.
    std::string describe(int32_t p) {
        // Walks the tree recursively and puts name, whole-number x, model user count, shape types
        // and children in order into one line, for instance "lamp@5[model1:" followed by the type
        // of its sphere and "]". Other coordinates, routes, sensors and shape positions are left
        // out, so tests of those need their own checks. The index must belong to an existing part.
        const Qvc_Parts* parts = getParts(p);
        std::string text =
            std::string(parts->name) + "@" + std::to_string(int(parts->placement.location.x)) + "[";
        if (const Qvc_Model* model = getModel(parts->modelIndex)) {
            text += "model" + std::to_string(getModelUserCount(parts->modelIndex)) + ":";
            for (int32_t s = 0; s < model->shapeCount; ++s)
                text += std::to_string(model->shape(s)->primitive->getType());
        }
        for (uint16_t k = 0; k < parts->childCount; ++k)
            text += " " + describe(parts->children[k]);
        return text + "]";
    }

    // Declared before path, whose initializer calls dir.file; members are initialized in the order
    // of declaration.
    qvtest::TempDir dir;
    std::string path = dir.file("house.qzm");
    enginetest::BoxRecorder boxes;
    int32_t a = -1, b = -1, c = -1;
};

// Checks fixed offsets in the saved bytes. Behind a thumbnail of 100 bytes come 64 bytes of
// header, then the comment length at 164, the format at 168, the flags at 172 and the body at 176;
// the empty comment takes no room.
TEST_F(SceneFile, LayoutOfBothFormats) {
    buildScene();
    struct Case {
        int32_t flags;
        int32_t format;
        int32_t storedFlags;
    };
    // Bit 0x10 selects format 8 instead of 10 and is not stored. The two lowest bits ask for the
    // lists of embedded files and are stored, so 0x13 gives format 8 with flags 3.
    const Case cases[] = {{0, 10, 0}, {0x10, 8, 0}, {0x13, 8, 3}, {0x3, 10, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        const std::vector<uint8_t> bytes = save(0, k.flags, "", 100);
        const std::string text = bytesAsText(bytes);
        const std::string header = text.substr(100, 64);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test.
        EXPECT_EQ(header.rfind("Tolvane PRO Version 1.02 ", 0), 0u);
        EXPECT_EQ(header.back(), ' ');
        EXPECT_EQ(int32At(bytes, 164), 0); // no comment
        EXPECT_EQ(int32At(bytes, 168), k.format);
        EXPECT_EQ(int32At(bytes, 172), k.storedFlags);
        // Each stored list bit puts a count in front of the body. With flags 3 both counts are
        // there, and the body moves from 176 to 184.
        std::size_t body = 176;
        for (int list = 0; list < 2; ++list)
            if (k.storedFlags & (1 << list)) {
                EXPECT_EQ(int32At(bytes, body), 0); // nothing used, nothing embedded
                body += 4;
            }
        if (k.format == 10) {
            EXPECT_EQ(text.substr(body, 8), "%KEY09AA");
            EXPECT_EQ(text.substr(text.size() - 8), "%YEK09AA");
            // Measures from the begin marker to just before the end marker. The begin marker
            // itself has 8 bytes, so the data between the two is also a multiple of four.
            EXPECT_EQ((text.size() - 8 - body) % 4, 0u);
        } else {
            EXPECT_EQ(text.find("%KEY"), std::string::npos);
            EXPECT_EQ(text.find("%YEK"), std::string::npos);
            // Format 8 has no markers, so its body opens directly with the length unit; in format
            // 10 the unit follows the begin marker.
            EXPECT_EQ(int32At(bytes, body), drawInfo().lengthUnit);
        }
    }
}

TEST_F(SceneFile, WholeSceneRoundTripsInBothFormats) {
    buildScene();
    const std::string before = describe(0);
    for (int32_t flags : {0, 0x10}) {
        SCOPED_TRACE(flags);
        // The comment has bytes above 0x7F, which must come back unchanged, and the thumbnail
        // length of 54 must be given again when loading so that the header is found.
        save(0, flags, "\x83\x65\x83\x58\x83\x67 comment", 54);
        ASSERT_EQ(Qvi_Initialize(), 0);
        // Makes sure the scene is really empty before the load. Otherwise the comparison below
        // would pass on the old scene even if nothing was read.
        ASSERT_EQ(describe(0).find("walls"), std::string::npos);
        std::string comment;
        // Starts at a value no case stores, so the 0 below proves that the load wrote it. It is 0
        // for both passes because the format bit is not among the stored flags.
        int32_t readFlags = 77;
        ASSERT_EQ(loadSceneFile(-1, path.c_str(), &comment, 54, &readFlags), 0);
        EXPECT_EQ(comment, "\x83\x65\x83\x58\x83\x67 comment");
        EXPECT_EQ(readFlags, 0);
        EXPECT_EQ(describe(0), before);
    }
}

// Far more shapes, parts and children than the arrays and tables start with: the scene read
// back is the one saved, so that saving it again gives the same file byte for byte.
TEST_F(SceneFile, LargeScenesComeBackAsTheyWereSaved) {
    const int32_t types[] = {kShapeCube, kShapeSphere, kShapeCylinder};
    std::vector<int32_t> many;
    for (int k = 0; k < 300; ++k)
        many.push_back(types[k % 3]);
    const int32_t big = addPart(0, "many shapes", many, 1.0f);
    Qvc_Model* model = getModel(getParts(big)->modelIndex);
    // Gives the shapes differing positions. The describe text does not show them, but the byte
    // comparison at the end of the test does.
    for (int32_t s = 0; s < model->shapeCount; ++s)
        model->shape(s)->primitive->placement.setLocation(float(s), float(s % 7), 0.5f);
    for (int k = 0; k < 40; ++k) {
        const int32_t child = addPart(big, ("child " + std::to_string(k)).c_str(),
                                      {types[k % 3], types[(k + 1) % 3]}, float(k));
        // Every fifth child gets a child of its own, eight in all, so the big tree has parts at
        // three levels below the root.
        if (k % 5 == 0)
            addPart(child, "grandchild", {kShapeSphere}, 2.0f);
    }
    const std::string before = describe(0);
    for (int32_t flags : {0, 0x10}) {
        SCOPED_TRACE(flags);
        const std::vector<uint8_t> saved = save(0, flags);
        ASSERT_EQ(Qvi_Initialize(), 0);
        ASSERT_EQ(loadSceneFile(-1, path.c_str(), nullptr, 0, nullptr), 0);
        EXPECT_EQ(describe(0), before);
        // The bytes of the first save are held in memory, as this second save writes to the same
        // path. The second pass then starts from the scene that the first pass loaded.
        EXPECT_EQ(saved, save(0, flags));
    }
}

TEST_F(SceneFile, RoutesAndSensorTargetsFollowTheirPartsThroughAFile) {
    buildScene();
    // One link goes to a child of the part and the sensor below targets a part outside its
    // subtree. Both are given as indexes, so the load has to translate them to the new ones.
    getParts(a)->addRoute(c);
    const Vector3 centre{0, 0, 0}, size{1, 1, 1};
    getParts(a)->addSensor(0, "door", centre, size, 1, b);
    save(0, 0);
    ASSERT_EQ(Qvi_Initialize(), 0);
    createChildParts(0); // the loaded parts get other indexes than before
    ASSERT_EQ(loadSceneFile(-1, path.c_str(), nullptr, 0, nullptr), 0);
    int32_t walls = -1, more = -1, lamp = -1;
    // The new indexes are unknown, so the parts are looked up by name over the full table, where
    // unused slots give null.
    for (int32_t p = 0; p < partsTable().capacity(); ++p) {
        const Qvc_Parts* parts = getParts(p);
        if (!parts)
            continue;
        if (std::string(parts->name) == "walls")
            walls = p;
        else if (std::string(parts->name) == "more walls")
            more = p;
        else if (std::string(parts->name) == "lamp")
            lamp = p;
    }
    // Must stop the test on failure, since walls is used as an index right after; the other two
    // are only compared.
    ASSERT_GE(walls, 0);
    ASSERT_EQ(getParts(walls)->routeCount, 1);
    EXPECT_EQ(getParts(walls)->getActionRoute(0), lamp);
    ASSERT_EQ(getParts(walls)->sensorCount, 1);
    EXPECT_EQ(getParts(walls)->getSensor(0)->target, more);
}

TEST_F(SceneFile, PartFilesLoadIntoAPartWithTheUnitConverted) {
    buildScene();
    // The unit is saved with the file, while the coordinates keep their plain numbers: 10 for the
    // walls and 5 for the lamp.
    drawInfo().lengthUnit = 2; // metres
    save(a, 0);
    const std::vector<uint8_t> saved = qvtest::readFile(path);

    ASSERT_EQ(Qvi_Initialize(), 0);
    drawInfo().lengthUnit = 1; // centimetres
    const int32_t holder = createChildParts(0);
    // Given an existing part, the load hangs the file's part below it and returns the new index,
    // whereas a whole-scene load with -1 returns 0.
    const int32_t loaded = loadSceneFile(holder, path.c_str(), nullptr, 0, nullptr);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(getPartsParent(loaded), holder);
    EXPECT_STREQ(getParts(loaded)->name, "walls");
    // 10 metres become 1000 centimetres. The lamp's 5 becoming 500 further down shows that the
    // conversion reaches the children too.
    EXPECT_FLOAT_EQ(getParts(loaded)->placement.location.x, 1000.0f);
    EXPECT_EQ(drawInfo().lengthUnit, 1); // a part load leaves the unit alone
    ASSERT_EQ(getParts(loaded)->childCount, 1);
    EXPECT_FLOAT_EQ(getParts(getParts(loaded)->children[0])->placement.location.x, 500.0f);
}

TEST_F(SceneFile, CommentsAndThumbnails) {
    buildScene();
    std::vector<uint8_t> bytes = save(0, 0, "first floor", 120);
    QvBasicString name = qvAllocBasicString(path.data(), uint32_t(path.size()));
    QvBasicString header = nullptr, comment = nullptr;
    // On success the call returns the format number of the file, here 10, and not 0.
    EXPECT_EQ(Qvi_GetFileComment(&name, 120, &header, &comment), 10);
    EXPECT_EQ(qvBasicStringLength(header), 64u);
    EXPECT_EQ(std::string(comment), "first floor");

    // The offset is made of 120 bytes of thumbnail, 64 of header, 4 of comment length and the 11
    // characters of "first floor". Changing the low byte turns format 10 into 11.
    bytes[120 + 64 + 4 + 11] = 11; // the format number
    qvtest::writeFile(path, bytes);
    EXPECT_EQ(Qvi_GetFileComment(&name, 120, &header, &comment), -2300);
    EXPECT_TRUE(boxes.boxes.empty());

    const std::string copy = dir.file("thumb.bmp");
    QvBasicString target = qvAllocBasicString(copy.data(), uint32_t(copy.size()));
    // No length is passed in, so the 120 bytes have to come from the size field of the bitmap
    // header.
    EXPECT_EQ(Qvi_SaveThumbnail(&name, &target), 0);
    EXPECT_EQ(qvtest::readFile(copy), thumbnail(120));
    for (QvBasicString s : {name, header, comment, target})
        qvFreeBasicString(s);
}

TEST_F(SceneFile, EmbeddedPicturesComeBackIntoTheExtractionFolder) {
    qvtest::TempDir pictures;
    const std::string wood = pictures.file("wood.bmp");
    const std::string gone = pictures.file("gone.bmp");
    // Bit 1 embeds the pictures and bit 4 packs them as well, so 5 is both.
    for (int32_t flags : {1, 5}) { // plain copies, then packed
        SCOPED_TRACE(flags);
        ASSERT_EQ(Qvi_Initialize(), 0);
        texturetest::writeBytes(
            wood, texturetest::bitmap(16, 16, 24, std::vector<uint32_t>(256, 0x886644)));
        texturetest::writeChecker(gone);
        // The picture must exist while its texture is created, and is removed only before the
        // save.
        buildScene();
        const int32_t model = getParts(a)->modelIndex;
        for (int32_t shape = 0; shape < 2; ++shape) {
            const std::string& file = shape == 0 ? wood : gone;
            QvBasicString name = qvAllocBasicString(file.data(), uint32_t(file.size()));
            const int32_t texture = Qvi_CreateTexture(&name);
            qvFreeBasicString(name);
            ASSERT_GE(texture, 0);
            ASSERT_GE(Qvi_SetShapeTexture(model, shape, texture), 0);
        }
        fs::remove(gone); // missing on the saving computer
        save(0, flags);

        ASSERT_EQ(Qvi_Initialize(), 0);
        qvtest::TempDir extracted;
        // Embedded files are written to the folder in search list 0. It is a fresh folder for each
        // pass, so files left by the plain pass cannot satisfy the packed one.
        insertSearchPath(0, 0, extracted.path().c_str());
        ASSERT_EQ(loadSceneFile(-1, path.c_str(), nullptr, 0, nullptr), 0);
        clearSearchPaths(0);
        EXPECT_EQ(qvtest::readFile(extracted.file("wood.bmp")), qvtest::readFile(wood));
        EXPECT_FALSE(fs::exists(extracted.file("gone.bmp"))); // stored with length 0
        // The packed form is only a step on the way and must not stay in the folder beside the
        // picture.
        EXPECT_FALSE(fs::exists(extracted.file("wood.lzh")));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(extracted.path()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

TEST_F(SceneFile, DamagedFilesLeaveTheSceneAsItWas) {
    buildScene();
    const std::vector<uint8_t> good = save(a, 0);
    // The sum is 76, valid because this file has no thumbnail and an empty comment. All patches
    // below use offsets counted from there or from the start.
    const std::size_t body = 64 + 4 + 4 + 4; // header, comment length, format, flags
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts fall inside the header, right behind the flags, shortly after the marker and unit,
    // and in the middle of the data, so each stage of reading meets an early end.
    for (std::size_t keep : {std::size_t(10), body, body + 20, good.size() / 2})
        cases.push_back(
            {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(keep))});
    std::vector<uint8_t> longComment = good;
    const int32_t huge = 1 << 30;
    std::memcpy(&longComment[64], &huge, 4);
    cases.push_back({"comment longer than the file", longComment});
    std::vector<uint8_t> badUnit = good;
    const int32_t unit = 9;
    std::memcpy(&badUnit[body + 8], &unit, 4); // behind the begin marker
    cases.push_back({"unknown unit", badUnit});
    std::vector<uint8_t> listCount = good;
    // Flag 1 announces an image list that the good file lacks, so a count is inserted in front of
    // the begin marker. A million entries cannot fit in the bytes that follow.
    const int32_t flags = 1, count = 1 << 20;
    std::memcpy(&listCount[body - 4], &flags, 4);
    listCount.insert(listCount.begin() + std::ptrdiff_t(body),
                     reinterpret_cast<const uint8_t*>(&count),
                     reinterpret_cast<const uint8_t*>(&count) + 4);
    cases.push_back({"image list count beyond the file", listCount});
    std::vector<uint8_t> listName = good;
    std::memcpy(&listName[body - 4], &flags, 4);
    // One entry: count 1, name length 11, the name, data length 2 and two data bytes, 25 bytes
    // together. The length is passed explicitly because the text contains zero bytes and would
    // otherwise end at the first.
    const std::string entry = std::string("\x01\0\0\0\x0b\0\0\0../evil.bmp\x02\0\0\0xy", 25);
    listName.insert(listName.begin() + std::ptrdiff_t(body), entry.begin(), entry.end());
    cases.push_back({"embedded name with a folder", listName});
    std::vector<uint8_t> future = good;
    const int32_t eleven = 11;
    std::memcpy(&future[68], &eleven, 4);
    cases.push_back({"format 11", future});

    qvtest::TempDir extracted;
    // A usable extraction folder is in place, so the case with the embedded name cannot fail
    // merely for want of somewhere to write.
    insertSearchPath(0, 0, extracted.path().c_str());
    const std::string before = describe(0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        qvtest::writeFile(path, k.bytes);
        // Each file is tried both as a part below b and as a whole scene. The second is the harder
        // case, since a whole-scene load replaces what is there and yet must leave it intact when
        // it fails.
        EXPECT_LT(loadSceneFile(b, path.c_str(), nullptr, 0, nullptr), 0);
        EXPECT_EQ(describe(0), before);
        EXPECT_LT(loadSceneFile(-1, path.c_str(), nullptr, 0, nullptr), 0);
        EXPECT_EQ(describe(0), before);
    }
    EXPECT_FALSE(fs::exists(dir.file("evil.bmp")));
    EXPECT_TRUE(fs::is_empty(extracted.path()));
    // The path still holds the last damaged file, so -2 shows that the unknown part is what gets
    // reported. A file that does not exist gives -11 instead.
    EXPECT_EQ(loadSceneFile(99, path.c_str(), nullptr, 0, nullptr), -2);
    EXPECT_EQ(loadSceneFile(-1, dir.file("none.qzm").c_str(), nullptr, 0, nullptr), -11);
}

TEST_F(SceneFile, AFailedSaveKeepsTheFile) {
    buildScene();
    qvtest::writeFile(path, thumbnail(80));
    // The file here is a bare thumbnail. The unknown part index must be refused without touching
    // it, and the missing folder in the next call must leave nothing behind either.
    EXPECT_EQ(saveSceneFile(99, path.c_str(), "", 80, 0), -2);
    EXPECT_EQ(saveSceneFile(0, dir.file("no/such/folder/x.qzm").c_str(), "", 0, 0), -11);
    EXPECT_EQ(qvtest::readFile(path), thumbnail(80));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "house.qzm"); // no temporary file left behind
}

TEST_F(SceneFile, ASecondSaveToOneNameReplacesTheFirstScene) {
    for (uint32_t thumb : {0u, 120u}) {
        SCOPED_TRACE(thumb);
        ASSERT_EQ(Qvi_Initialize(), 0);
        buildScene();
        const std::vector<uint8_t> first = save(0, 3, "", thumb);
        // The new name is one character longer than "more walls", so the second scene differs from
        // the first in content and length.
        getParts(b)->setName("other walls");
        const std::string second = describe(0);
        // The caller writes its thumbnail over the start of the file, then saves behind it.
        std::vector<uint8_t> bytes = qvtest::readFile(path);
        // Only bytes from 54 on are changed, which keeps the bitmap header and its size field
        // valid. Without a thumbnail the file stays as the first save left it.
        if (thumb)
            std::fill(bytes.begin() + 54, bytes.begin() + thumb, uint8_t(0x55));
        // The old scene is still behind the thumbnail at this point, so the next save has to
        // replace it and not append to it.
        qvtest::writeFile(path, bytes);
        ASSERT_EQ(saveSceneFile(0, path.c_str(), "", int32_t(thumb), 3), 0);
        // Byte for byte what a save to a new file behind the same thumbnail writes.
        const std::string fresh = dir.file("fresh.qzm");
        // Holds the thumbnail alone, or nothing when thumb is 0. Equality with this file shows
        // that no byte of the first scene survived in the other.
        qvtest::writeFile(fresh, std::vector<uint8_t>(bytes.begin(), bytes.begin() + thumb));
        ASSERT_EQ(saveSceneFile(0, fresh.c_str(), "", int32_t(thumb), 3), 0);
        EXPECT_EQ(qvtest::readFile(path), qvtest::readFile(fresh));
        EXPECT_NE(qvtest::readFile(path), first);
        fs::remove(fresh);

        ASSERT_EQ(Qvi_Initialize(), 0);
        ASSERT_EQ(loadSceneFile(-1, path.c_str(), nullptr, int32_t(thumb), nullptr), 0);
        EXPECT_EQ(describe(0), second);
    }
}

TEST_F(SceneFile, ASaveThroughALinkReplacesTheLinkedFileWithItsMode) {
    buildScene();
    fs::create_directories(dir.file("real"));
    const std::string real = dir.file("real/house.qzm");
    qvtest::writeFile(real, thumbnail(60));
    ::chmod(real.c_str(), 0640);
    // This target is relative, so it has to be resolved from the folder of the link and not from
    // the working directory. The second link uses a full path and leads to the first.
    fs::create_symlink("real/house.qzm", dir.file("near.qzm"));
    fs::create_symlink(dir.file("near.qzm"), dir.file("far.qzm")); // a chain of two
    const std::string before = describe(0);
    for (const char* name : {"near.qzm", "far.qzm"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(saveSceneFile(0, dir.file(name).c_str(), "", 60, 0), 0);
        // Renaming a finished file onto the link's own name would turn the link into a plain file;
        // the save has to follow the chain and replace the file at its end.
        EXPECT_TRUE(fs::is_symlink(dir.file(name)));
        // This is mode 0640 from above. A newly created file has a mode of its own, so the old one
        // must be carried over.
        EXPECT_EQ(fs::status(real).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(qvtest::readFile(real).size(), qvtest::readFile(dir.file(name)).size());
        ASSERT_EQ(Qvi_Initialize(), 0);
        ASSERT_EQ(loadSceneFile(-1, real.c_str(), nullptr, 60, nullptr), 0);
        EXPECT_EQ(describe(0), before);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.file("real")))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary left beside the target
}

TEST_F(SceneFile, AFolderThatTakesNoNewFileKeepsTheOldFile) {
    // Root writes into a locked folder: where this runs as root, the check runs as nobody.
    if (const int nobody = qvtest::rerunAsNobody(); nobody >= 0) {
        // A result of 0 or more is the outcome of the run as the other user, with 0 for success.
        // The checks were made there, so this process returns without repeating them.
        EXPECT_EQ(nobody, 0) << "the test as the user nobody";
        return;
    }
    buildScene();
    struct Case {
        const char* what;
        std::string target;
    };
    // A folder without write permission, for a file in it and for a file of the longest name
    // the file system takes (the temporary beside it has a short name of its own).
    fs::create_directories(dir.file("locked"));
    // 251 letters and the four characters of the extension make 255 bytes, the usual limit for one
    // name on Linux file systems. A temporary named by adding to the target's name would be too
    // long.
    std::vector<Case> cases = {{"locked folder", dir.file("locked/house.qzm")},
                               {"long name", dir.file("locked/" + std::string(251, 'h') + ".qzm")}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        qvtest::writeFile(k.target, thumbnail(80));
        ::chmod(k.target.c_str(), 0666);
        ::chmod(dir.file("locked").c_str(), 0555);
        // The target itself is writable with mode 0666, so the error comes from the folder, which
        // takes no new file. The save must report that and not overwrite the old file in place.
        // The folder is unlocked right after, so the next case can create its target in it.
        EXPECT_EQ(saveSceneFile(0, k.target.c_str(), "", 0, 0), -11);
        ::chmod(dir.file("locked").c_str(), 0755);
        EXPECT_EQ(qvtest::readFile(k.target), thumbnail(80));
    }
}

TEST_F(SceneFile, AnEmbeddedFileThatCannotBeWrittenFailsTheLoad) {
    qvtest::TempDir pictures;
    const std::string wood = pictures.file("wood.bmp");
    texturetest::writeChecker(wood);
    buildScene();
    QvBasicString name = qvAllocBasicString(wood.data(), uint32_t(wood.size()));
    const int32_t texture = Qvi_CreateTexture(&name);
    qvFreeBasicString(name);
    ASSERT_GE(texture, 0);
    ASSERT_GE(Qvi_SetShapeTexture(getParts(a)->modelIndex, 0, texture), 0);
    save(0, 1);

    ASSERT_EQ(Qvi_Initialize(), 0);
    // The scene now differs from the one in the file, so a load that replaced it before failing
    // would show in describe.
    addPart(0, "kept", {kShapeCube}, 4.0f);
    const std::string before = describe(0);
    const std::string notAFolder = dir.file("plain.txt");
    qvtest::writeFile(notAFolder, std::vector<uint8_t>{1, 2, 3});
    // The null entry stands for an empty search list. It needs the cast because the elements of a
    // braced list must share one type for the loop to compile.
    for (const char* folder : {static_cast<const char*>(nullptr), notAFolder.c_str()}) {
        SCOPED_TRACE(folder ? "a file as folder" : "no folder");
        clearSearchPaths(0);
        if (folder)
            insertSearchPath(0, 0, folder);
        // The original picture still exists at its old path, but the load fails all the same
        // because the embedded copy has nowhere to go. Loading below the root must fail in the
        // same way and add no part.
        EXPECT_EQ(loadSceneFile(-1, path.c_str(), nullptr, 0, nullptr), -11);
        EXPECT_EQ(describe(0), before);
        EXPECT_EQ(loadSceneFile(0, path.c_str(), nullptr, 0, nullptr), -11);
        EXPECT_EQ(describe(0), before);
    }
    clearSearchPaths(0);
}

} // namespace
