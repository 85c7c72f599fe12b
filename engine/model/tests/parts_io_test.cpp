// The parts record of scene and part files in both forms, written and read back through real
// files: the subtree with its shared models, routes, sensors, wizard record and switches, the
// plain layout byte for byte, and damaged files that must fail cleanly.
#include "model/parts.h"

#include "base/blockstream.h"
#include "model/attribute.h"
#include "model/colour.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/partstable.h"
#include "model/sensor.h"
#include "model/texture.h"

#include "enginetest_support.h"
#include "lefields.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qvtest::le32;
using qvtest::leFloat;

struct Form {
    const char* name;
    int32_t version;
    bool framed;
};
const Form kForms[] = {{"framed", 10, true}, {"plain", 8, false}};

void clearMaps() {
    clearPartsIndexMap();
    modelTable().clearIndexMap();
    colorTable().clearIndexMap();
    attributeTable().clearIndexMap();
    textureTable().clearIndexMap();
    imageTable().clearIndexMap();
}

void prepareSave(int32_t top) {
    clearMaps();
    numberPartsForSave(top);
    setModelsWrittenCounter(-1);
    setColorsWrittenCounter(-1);
    setAttributesWrittenCounter(-1);
    setTexturesWrittenCounter(-1);
    setImagesWrittenCounter(-1);
    setPartsWrittenCounter(0);
}

void prepareLoad() {
    clearMaps();
    setModelsWrittenCounter(0);
    setColorsWrittenCounter(0);
    setAttributesWrittenCounter(0);
    setTexturesWrittenCounter(0);
    setImagesWrittenCounter(0);
    setPartsWrittenCounter(0);
}

int32_t save(const Form& form, const std::string& path, int32_t top) {
    prepareSave(top);
    Qvc_BlockStream out(path.c_str(), "wb", 10);
    EXPECT_TRUE(out.isOpen());
    out.setVersion(form.version);
    Qvc_Parts* parts = getParts(top);
    return form.framed ? parts->saveFile(out) : parts->saveFilePlain(out);
}

int32_t load(const Form& form, const std::string& path, int32_t parent) {
    prepareLoad();
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    EXPECT_TRUE(in.isOpen());
    in.setVersion(form.version);
    const int32_t result = Qvc_Parts::loadFile(in, parent);
    if (result >= 0)
        mapLoadedPartsTargets();
    return result;
}

int32_t occupied(bool parts) {
    int32_t n = 0;
    const int32_t capacity = parts ? partsTable().capacity() : modelTable().capacity();
    for (int32_t i = 0; i < capacity; ++i)
        n += (parts ? isPartsIndex(i) : isModelIndex(i)) ? 1 : 0;
    return n;
}

class PartsFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Qvi_Initialize(), 0); }
    void TearDown() override { Qvi_Terminate(); }

    enginetest::BoxRecorder boxes; // damaged files report their errors

    int32_t child(int32_t parent) {
        const int32_t n = Qvi_CreateChildParts(parent);
        EXPECT_GE(n, 0);
        return n;
    }

    // The tree written by the round trips:
    //   top "A" (30-byte name, comment, box model M, wizard record, handle 0x507, layer 1)
    //     b (shares M)
    //     c (sensor aimed at b, routes to b and to the outsider)
    //       d (sensor aimed at its own parts)
    //   outsider, not written
    struct Tree {
        int32_t top, b, c, d, outsider, model;
    };
    Tree build(const std::string& wizardFile) {
        Tree t;
        t.top = child(0);
        t.b = child(t.top);
        t.c = child(t.top);
        t.d = child(t.c);
        t.outsider = child(0);
        Qvc_Parts* top = getParts(t.top);
        top->setName(std::string(30, 'A').c_str());
        top->comment = duplicateText("remark");
        top->displaySwitch = 0;
        top->placement.location = {1, 2, 3};
        top->placement.size = {2, 2, 2};
        top->handleControl = 0x507;
        top->layerSwitch = 1;
        EXPECT_EQ(top->setWizard(5, "wizard", "path", wizardFile.c_str()), 0);
        t.model = Qvi_CreateModel();
        EXPECT_EQ(Qvi_CreateShape(t.model, 2), 0);
        EXPECT_EQ(Qvi_AddModel(t.top, t.model), 0);
        EXPECT_EQ(Qvi_AddModel(t.b, t.model), 0);
        Qvc_Parts* c = getParts(t.c);
        c->addRoute(t.b);
        c->addRoute(t.outsider);
        c->addSensor(0, "near b", {0, 0, 0}, {4, 4, 4}, kSensorShowInside, t.b);
        c->addSensor(1, "far", {0, 0, 0}, {1, 1, 1}, kSensorAction, t.outsider);
        getParts(t.d)->addSensor(0, "self", {1, 1, 1}, {1, 2, 3}, kSensorHideInside, -1);
        return t;
    }
};

TEST_F(PartsFiles, ASubtreeComesBackWholeInBothForms) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        ASSERT_EQ(Qvi_Initialize(), 0);
        qvtest::TempDir dir;
        const std::string wizardFile = dir.file("wizard.dat");
        qvtest::writeFile(wizardFile, {1, 2, 3, 0, 5});
        const Tree t = build(wizardFile);
        const std::string path = dir.file("tree.bin");
        ASSERT_EQ(save(form, path, t.top), 0);
        EXPECT_EQ(partsWrittenCounter(), 4);

        ASSERT_EQ(Qvi_Initialize(), 0);
        const int32_t top = load(form, path, 0);
        ASSERT_GT(top, 0);
        EXPECT_EQ(Qvi_GetParentPartsIndex(top), 0);
        EXPECT_EQ(partsWrittenCounter(), 4);
        const Qvc_Parts* a = getParts(top);
        EXPECT_EQ(std::string(a->name), std::string(30, 'A'));
        ASSERT_NE(a->comment, nullptr);
        EXPECT_STREQ(a->comment, "remark");
        EXPECT_EQ(a->displaySwitch, 0);
        EXPECT_EQ(a->effectiveDisplay, 0);
        EXPECT_FLOAT_EQ(a->placement.location.z, 3.0f);
        EXPECT_FLOAT_EQ(a->placement.size.x, 2.0f);
        if (form.framed) {
            EXPECT_EQ(a->handleControl, 0x507u);
            EXPECT_EQ(a->layerSwitch, 1);
            EXPECT_EQ(a->wizardId, 5);
            EXPECT_STREQ(a->wizardName, "wizard");
            EXPECT_STREQ(a->wizardText, "path");
            ASSERT_EQ(a->wizardDataLength, 5);
            EXPECT_EQ(a->wizardData[4], 5);
        } else {
            // The plain layout keeps no switches and no wizard record.
            EXPECT_EQ(a->handleControl, 0x777u);
            EXPECT_EQ(a->layerSwitch, 0);
            EXPECT_EQ(a->wizardId, -1);
        }
        ASSERT_EQ(a->childCount, 2);
        const int32_t b = a->children[0];
        const int32_t c = a->children[1];
        EXPECT_EQ(Qvi_GetPartsModelIndex(top), Qvi_GetPartsModelIndex(b));
        EXPECT_EQ(Qvi_GetParentPartsNum(Qvi_GetPartsModelIndex(top)), 2);
        EXPECT_EQ(Qvi_GetShapeNum(Qvi_GetPartsModelIndex(top)), 1);
        EXPECT_EQ(occupied(false), 1);

        // The route to the outsider had no file index and was left out.
        const Qvc_Parts* cr = getParts(c);
        ASSERT_EQ(cr->routeCount, 1);
        EXPECT_EQ(cr->routes[0], b);
        ASSERT_EQ(cr->sensorCount, 2);
        EXPECT_EQ(cr->sensors[0]->target, b);
        EXPECT_EQ(cr->sensors[0]->type, kSensorShowInside);
        EXPECT_STREQ(cr->sensors[0]->name, "near b");
        EXPECT_EQ(cr->sensors[1]->type, kSensorOff) << "aimed outside: stored switched off";
        ASSERT_EQ(cr->childCount, 1);
        const Qvc_Parts* d = getParts(cr->children[0]);
        ASSERT_EQ(d->sensorCount, 1);
        EXPECT_EQ(d->sensors[0]->target, -1);
        EXPECT_FLOAT_EQ(d->sensors[0]->size.z, 3.0f);
        EXPECT_EQ(occupied(true), 5);
    }
}

TEST_F(PartsFiles, ARecordReadIntoTheRootKeepsIndexZero) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        ASSERT_EQ(Qvi_Initialize(), 0);
        qvtest::TempDir dir;
        const Tree t = build("");
        getParts(0)->setName("scene");
        const std::string path = dir.file("scene.bin");
        ASSERT_EQ(save(form, path, 0), 0);
        ASSERT_EQ(Qvi_Initialize(), 0);
        EXPECT_EQ(load(form, path, -1), 0);
        EXPECT_EQ(Qvi_GetParentPartsIndex(0), -1);
        EXPECT_STREQ(getParts(0)->name, "scene");
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 2);
        EXPECT_EQ(occupied(true), 6);
        (void)t;
    }
}

// A parts with nothing but defaults, plainly: items 2 to 10 and four -1 words.
TEST_F(PartsFiles, ThePlainLayoutOfABareParts) {
    qvtest::TempDir dir;
    const int32_t p = child(0);
    getParts(p)->setName("bare");
    const std::string path = dir.file("bare.bin");
    ASSERT_EQ(save(kForms[1], path, p), 0);
    const auto bytes = qvtest::readFile(path);
    std::string expected = le32(0) + le32(4) + "bare" + le32(0) + le32(1);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        expected += leFloat(f);
    expected += le32(-1) + le32(-1);              // the placement's spare words
    expected += le32(0) + le32(-1);               // no routes, no model
    expected += std::string("\0\0", 2) + le32(0); // no children, no sensors
    expected += le32(-1) + le32(-1) + le32(-1) + le32(-1);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// The same parts in blocks: the record's block holds the placement's block and the block that
// stands for the missing model; the child count is padded to four bytes.
TEST_F(PartsFiles, TheBlockLayoutOfABareParts) {
    qvtest::TempDir dir;
    const int32_t p = child(0);
    getParts(p)->setName("bare");
    const std::string path = dir.file("bare.bin");
    ASSERT_EQ(save(kForms[0], path, p), 0);
    const auto bytes = qvtest::readFile(path);
    std::string expected = "%KEY09AA" + le32(0) + le32(4) + "bare" + le32(0) + le32(1);
    expected += "%KEY09AB";
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        expected += leFloat(f);
    expected += le32(-1) + le32(-1) + "%YEK09AB";
    expected += le32(0);                            // no routes
    expected += "%KEY09AB" + le32(-1) + "%YEK09AB"; // no model
    expected += std::string("\0\0__", 4) + le32(0); // no children, no sensors
    expected += le32(-1) + le32(0x777) + le32(0) + le32(-1) + "%YEK09AA";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(PartsFiles, ReadingConvertsThePositionToTheCurrentUnit) {
    qvtest::TempDir dir;
    const int32_t p = child(0);
    getParts(p)->placement.location = {1, 2, 3};
    getParts(p)->placement.size = {4, 4, 4};
    const std::string path = dir.file("unit.bin");
    ASSERT_EQ(save(kForms[0], path, p), 0);
    ASSERT_EQ(Qvi_Initialize(), 0);
    prepareLoad();
    Qvc_BlockStream in(path.c_str(), "rb", 10);
    in.setVersion(10);
    in.setConvertLengths(1);
    in.setFileUnit(2); // metres, read into centimetres (the unit at start)
    const float factor = in.lengthFactor();
    const int32_t read = Qvc_Parts::loadFile(in, 0);
    ASSERT_GT(read, 0);
    EXPECT_FLOAT_EQ(getParts(read)->placement.location.y, 2.0f * factor);
    EXPECT_FLOAT_EQ(getParts(read)->placement.size.y, 4.0f) << "sizes are factors, not lengths";
}

// Every cut of the file short of its end, and counts beyond the file, fail with -12 and leave
// no parts or model of the failed read behind.
TEST_F(PartsFiles, DamagedFilesFailCleanly) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        ASSERT_EQ(Qvi_Initialize(), 0);
        qvtest::TempDir dir;
        build("");
        const std::string path = dir.file("tree.bin");
        ASSERT_EQ(save(form, path, 1), 0);
        const auto whole = qvtest::readFile(path);
        ASSERT_EQ(Qvi_Initialize(), 0);
        const int32_t before = occupied(true);
        const std::size_t step = whole.size() / 23 + 1;
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            SCOPED_TRACE(cut);
            const std::string damaged = dir.file("cut.bin");
            qvtest::writeFile(damaged, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
            const int32_t result = load(form, damaged, 0);
            EXPECT_LT(result, -1);
            EXPECT_EQ(occupied(true), before);
            EXPECT_EQ(occupied(false), 0);
            EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
        }
        // A name length past the end of the file.
        auto wrong = whole;
        const std::size_t nameAt = form.framed ? 12 : 4;
        wrong[nameAt + 3] = 0x7f;
        qvtest::writeFile(dir.file("wrong.bin"), wrong);
        EXPECT_EQ(load(form, dir.file("wrong.bin"), 0), -12);
        EXPECT_EQ(occupied(true), before);
        // A failed read into the root takes back what it attached there, and the root stays.
        EXPECT_EQ(load(form, dir.file("cut.bin"), -1), -12);
        EXPECT_TRUE(isPartsIndex(0));
        EXPECT_EQ(Qvi_GetChildPartsNum(0), 0);
        EXPECT_EQ(occupied(false), 0);
    }
}

TEST_F(PartsFiles, TargetsOfAFileThatNamesNoSuchPartsAreDroppedOnLoad) {
    qvtest::TempDir dir;
    const int32_t a = child(0);
    const int32_t b = child(a);
    getParts(a)->addRoute(b);
    getParts(a)->addSensor(0, "s", {0, 0, 0}, {1, 1, 1}, kSensorAction, b);
    const std::string path = dir.file("t.bin");
    ASSERT_EQ(save(kForms[0], path, a), 0);
    // Rewrite b's file index (1) as 9: a's route and sensor now name a parts the file lacks.
    auto bytes = qvtest::readFile(path);
    const std::string needle = "%KEY09AB" + le32(1);
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t at = all.find(needle);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = 9;
    qvtest::writeFile(path, bytes);
    ASSERT_EQ(Qvi_Initialize(), 0);
    const int32_t top = load(kForms[0], path, 0);
    ASSERT_GT(top, 0);
    const Qvc_Parts* read = getParts(top);
    EXPECT_EQ(read->childCount, 1);
    EXPECT_EQ(read->routeCount, 0);
    ASSERT_EQ(read->sensorCount, 1);
    EXPECT_EQ(read->sensors[0]->type, kSensorOff);
    EXPECT_EQ(read->sensors[0]->target, -1);
}

} // namespace
