// The plug-in polygon: the polygon's meshes under type 11, the plug-in's id, texts and
// parameter file kept and handed back byte for byte, copies, the record in both forms (the plain
// one carrying the plug-in fields too, so that the record behind it reads), and damaged lengths.
#include "geometry/polygonex.h"

#include "base/blockstream.h"
#include "base/renderstream.h"
#include "geometry/mesh.h"
#include "geometry/pull.h"
#include "model/engine.h"
#include "text/cp932.h"

#include "primitivesuites.h"
#include "primitivetest_support.h"
#include "qvtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using primtest::Built;
using primtest::facesOf;
using primtest::le32;
using primtest::load;
using primtest::QuietMessages;
using primtest::readBytes;
using primtest::save;
using primtest::writeBytes;

// A 2 x 2 x 2 cube of twelve triangles.
template <class PolygonKind> std::unique_ptr<PolygonKind> cubePolygon() {
    auto polygon = std::make_unique<PolygonKind>();
    // The index spells out the corner: bit 0 picks x, bit 1 y and bit 2 z, so c[5] (binary 101) is
    // (2, 0, 2). The face table below relies on this order.
    const Vector3 c[8] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0},
                          {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}};
    // Each row walks one face counter-clockwise as seen from outside. Row {4, 5, 7, 6} is the top,
    // with its normal towards +z. A row turned round would run its shared edges the same way as
    // its neighbours and spoil the closed-solid check.
    const int faces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}};
    for (const auto& f : faces) {
        // Both triangles share the diagonal from f[0] to f[2] and keep the row's winding.
        polygon->addTrianglePoints(c[f[0]], c[f[1]], c[f[2]], 4);
        polygon->addTrianglePoints(c[f[0]], c[f[2]], c[f[3]], 1);
    }
    polygon->endBuild();
    return polygon;
}

// A parameter file with every byte value, CP932 trail bytes ('\') and zeros among them.
std::string parameterBytes(size_t size) {
    // 37 is odd, so the sequence meets all 256 values before it repeats. It starts at 11, reaches
    // zero at index 145 and '\' at index 189, so only sizes from 190 up hold both. Byte i depends
    // on i alone, which lets a test rebuild the expected contents from the size.
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += char((i * 37 + 11) & 0xff);
    return bytes;
}

// Gives a missing text a visible marker, so that it compares as different from an empty one and a
// failure message shows which it was.
std::string text(const std::optional<std::string>& t) {
    return t ? *t : "<none>";
}

// The arguments of one setPlugin call. A null name or second text is passed on as null, and
// dataSize stands for the parameter file to be written first.
struct Plugin {
    int32_t id;
    const char* name;
    const char* second;
    size_t dataSize; // 0: no file
};

// Builds the cube and gives it the plug-in p. The parameter file is always params.dat in dir, so a
// later call with data overwrites it; the polygon has to hold its own contents by then.
std::unique_ptr<Qvc_PolygonEx> makePlugin(const Plugin& p, const qvtest::TempDir& dir) {
    auto polygon = cubePolygon<Qvc_PolygonEx>();
    std::string file;
    if (p.dataSize > 0) {
        file = dir.file("params.dat");
        writeBytes(file, parameterBytes(p.dataSize));
    }
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // function that returns a value. A dataSize of 0 reaches setPlugin as a null file name, not as
    // an empty file.
    EXPECT_EQ(polygon->setPlugin(p.id, p.name, p.second, file.empty() ? nullptr : file.c_str()), 0);
    return polygon;
}

// ---- Geometry ----------------------------------------------------------------------------------

TEST(PolygonExMeshes, ThePolygonsMeshesUnderItsOwnType) {
    auto plain = cubePolygon<Qvc_Polygon>();
    auto plugin = cubePolygon<Qvc_PolygonEx>();
    EXPECT_EQ(plugin->getType(), kShapePolygonEx);
    EXPECT_EQ(plugin->newPolygon(), nullptr);
    EXPECT_EQ(plugin->getVRMLKind(), 0);
    // A new polygon has no plug-in: id -1, both texts absent and not merely empty, and no data.
    EXPECT_EQ(plugin->pluginId, -1);
    EXPECT_FALSE(plugin->name.has_value());
    EXPECT_FALSE(plugin->secondText.has_value());
    EXPECT_TRUE(plugin->data.empty());
    Built a, b;
    plain->rebuildMeshes(a.count, a.meshes);
    plugin->rebuildMeshes(b.count, b.meshes);
    // The loop below indexes both mesh arrays with one counter, so unequal counts must stop the
    // test here. The check for more than zero keeps the loop from passing without comparing
    // anything.
    ASSERT_EQ(a.count, b.count);
    ASSERT_GT(b.count, 0);
    for (uint16_t m = 0; m < b.count; ++m) {
        EXPECT_EQ(facesOf(*a.meshes[m]), facesOf(*b.meshes[m]));
        ASSERT_EQ(a.meshes[m]->vertexCount(), b.meshes[m]->vertexCount());
        for (uint16_t k = 0; k < b.meshes[m]->vertexCount(); ++k)
            primtest::expectVector(b.meshes[m]->vertexAt(k), a.meshes[m]->vertexAt(k).x,
                                   a.meshes[m]->vertexAt(k).y, a.meshes[m]->vertexAt(k).z, 0);
    }
    // Six faces of two triangles give the 12, and no unmatched edge means that the cube is closed.
    const auto solid = primtest::inspect(b);
    EXPECT_EQ(solid.faces, 12);
    EXPECT_EQ(solid.unmatchedEdges, 0);
}

// ---- The plug-in's fields ----------------------------------------------------------------------

TEST(PolygonExPlugin, SetPluginStoresTheIdTextsAndTheWholeFile) {
    qvtest::TempDir dir;
    struct Case {
        const char* label;
        Plugin plugin;
        std::string name, second;
    };
    const std::string defaultName = qvtext::sj("名称なし");
    const Case cases[] = {
        {"everything", {4, "plug", "second", 300}, "plug", "second"},
        {"no name gives the default name", {4, nullptr, "second", 10}, defaultName, "second"},
        {"no second text gives none", {4, "plug", nullptr, 10}, "plug", "<none>"},
        {"no file gives no data", {4, "plug", "x", 0}, "plug", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto polygon = makePlugin(c.plugin, dir);
        EXPECT_EQ(polygon->pluginId, 4);
        EXPECT_EQ(text(polygon->name), c.name);
        EXPECT_EQ(text(polygon->secondText), c.second);
        // Built from the iterator range because the data holds zero bytes, at which a C string
        // would end. For the case without a file parameterBytes(0) is empty, so the data must be
        // empty too.
        EXPECT_EQ(std::string(polygon->data.begin(), polygon->data.end()),
                  parameterBytes(c.plugin.dataSize));
    }
}

TEST(PolygonExPlugin, FilesThatCannotBeKeptLeaveNoData) {
    qvtest::TempDir dir;
    QuietMessages quiet;
    // One polygon takes all the calls below, so each setPlugin also has to replace what the call
    // before it left.
    Qvc_PolygonEx polygon;
    // A file that does not exist: no data, and no error.
    clearEngineError();
    EXPECT_EQ(polygon.setPlugin(2, "a", "b", dir.file("missing.dat").c_str()), 0);
    EXPECT_TRUE(polygon.data.empty());
    EXPECT_EQ(engineLastError(), 0);
    // An empty file: no data.
    writeBytes(dir.file("empty.dat"), "");
    EXPECT_EQ(polygon.setPlugin(2, "a", "b", dir.file("empty.dat").c_str()), 0);
    EXPECT_TRUE(polygon.data.empty());
    // One byte more than a record can hold: refused, so that every save can be loaded again.
    writeBytes(dir.file("big.dat"), parameterBytes(65536));
    EXPECT_EQ(polygon.setPlugin(2, "a", "b", dir.file("big.dat").c_str()), kErrRead);
    EXPECT_TRUE(polygon.data.empty());
    // Refusing the file does not clear the id: only the data is dropped.
    EXPECT_EQ(polygon.pluginId, 2);
    // 65535 is the largest length that fits in 16 bits, and the accepted side of the limit tested
    // just above.
    writeBytes(dir.file("most.dat"), parameterBytes(65535));
    EXPECT_EQ(polygon.setPlugin(2, "a", "b", dir.file("most.dat").c_str()), 0);
    EXPECT_EQ(polygon.data.size(), 65535u);
    // Texts are cut to what a record holds.
    const std::string longName(70000, 'n');
    EXPECT_EQ(polygon.setPlugin(2, longName.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(polygon.name->size(), 65535u);
    // The call before stored 65535 bytes, so a null file name has to clear old data and not just
    // skip the reading.
    EXPECT_TRUE(polygon.data.empty());
}

TEST(PolygonExPlugin, GetPluginHandsBackTheTextsAndWritesTheDataAlone) {
    qvtest::TempDir dir;
    auto polygon = makePlugin({9, "plug", nullptr, 1000}, dir);
    int32_t id = 0;
    const char* name = nullptr;
    // Starts as a non-null value so that the null expected below can only come from getPlugin.
    const char* second = "unset";
    const std::string out = dir.file("out.dat");
    ASSERT_EQ(polygon->getPlugin(id, name, second, out.c_str()), 0);
    EXPECT_EQ(id, 9);
    EXPECT_STREQ(name, "plug");
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(readBytes(out), parameterBytes(1000));
    // Without data the file is written empty; without a file name nothing is written.
    Qvc_PolygonEx bare;
    // out.dat still holds the 1000 bytes of the first call, so reading it back empty proves that
    // it was truncated.
    ASSERT_EQ(bare.getPlugin(id, name, second, out.c_str()), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(readBytes(out), "");
    // This polygon does have 1000 bytes of data, so a write to out.dat would show in the next
    // check.
    EXPECT_EQ(polygon->getPlugin(id, name, second, nullptr), 0);
    EXPECT_EQ(readBytes(out), "");
    // A file that cannot be created: -13, and nothing left behind.
    QuietMessages quiet;
    const std::string nowhere = dir.file("no/such/folder/out.dat");
    EXPECT_EQ(polygon->getPlugin(id, name, second, nowhere.c_str()), kErrWrite);
    EXPECT_EQ(engineLastError(), kErrWrite);
}

TEST(PolygonExPlugin, ACloneHasItsOwnCopies) {
    qvtest::TempDir dir;
    auto polygon = makePlugin({6, "plug", "second", 77}, dir);
    polygon->placement.setLocation(1, 2, 3);
    std::unique_ptr<Qvc_ShapeDef> copy(polygon->clone());
    ASSERT_NE(copy, nullptr);
    // Fatal on purpose: the static_cast below is unchecked and would be undefined behaviour on
    // another shape type.
    ASSERT_EQ(copy->getType(), kShapePolygonEx);
    auto& c = static_cast<Qvc_PolygonEx&>(*copy);
    EXPECT_EQ(c.pluginId, 6);
    EXPECT_EQ(text(c.name), "plug");
    EXPECT_EQ(text(c.secondText), "second");
    EXPECT_EQ(c.data, polygon->data);
    // Equal contents in a different buffer: the clone must not share its data with the original.
    EXPECT_NE(c.data.data(), polygon->data.data());
    EXPECT_EQ(c.triangleCount, 12);
    EXPECT_EQ(c.placement.location.z, 3.0f);
    c.name->assign("changed");
    EXPECT_EQ(text(polygon->name), "plug");

    QuietMessages quiet;
    // With 0 the first allocation already fails, and clone must then return null and set the
    // memory error. Declared last, the guard is destroyed before the shapes above it.
    primtest::FailAllocations fail(0);
    clearEngineError();
    EXPECT_EQ(polygon->clone(), nullptr);
    EXPECT_EQ(engineLastError(), kErrMemory);
}

// ---- Scene file --------------------------------------------------------------------------------

// The bytes the plug-in fields take behind the polygon's record.
std::string pluginFields(const Qvc_PolygonEx& p) {
    // Rebuilds the expected bytes independently of the save code: the id, then for a positive id
    // two texts and the data, each behind a 32-bit length, then three spare words of -1. For id 3,
    // "plug", "second" and 41 bytes that is 4 + 8 + 10 + 45 + 12 = 79. A missing text is written
    // as length 0.
    std::string bytes = le32(p.pluginId);
    if (p.pluginId > 0) {
        for (const auto& t : {p.name, p.secondText})
            bytes += t ? le32(int32_t(t->size())) + *t : le32(0);
        bytes += le32(int32_t(p.data.size())) + std::string(p.data.begin(), p.data.end());
    }
    return bytes + le32(-1) + le32(-1) + le32(-1);
}

// The size of the polygon's own record in the plain form.
size_t plainPolygonSize(const qvtest::TempDir& dir) {
    // Saves an ordinary polygon of the same cube. Its size is the offset at which the plug-in
    // fields start in a plain plug-in record, and holds only while both are built from the same
    // triangles.
    auto polygon = cubePolygon<Qvc_Polygon>();
    save(*polygon, dir.file("polygon.qzm"), false);
    return readBytes(dir.file("polygon.qzm")).size();
}

TEST(PolygonExFile, ThePlainRecordCarriesThePluginFieldsBehindThePolygon) {
    qvtest::TempDir dir;
    auto polygon = makePlugin({3, "plug", "second", 41}, dir);
    save(*polygon, dir.file("plain.qzm"), false);
    const std::string bytes = readBytes(dir.file("plain.qzm"));
    const size_t base = plainPolygonSize(dir);
    // Checked first and fatally, since substr throws when its start lies beyond the end of the
    // string.
    ASSERT_EQ(bytes.size(), base + pluginFields(*polygon).size());
    EXPECT_EQ(bytes.substr(base), pluginFields(*polygon));
}

TEST(PolygonExFile, EveryPluginRoundTripsInBothForms) {
    qvtest::TempDir dir;
    const Plugin cases[] = {
        {3, "plug", "second", 41},     {3, nullptr, nullptr, 0}, {1, "a", nullptr, 65535},
        {0, "dropped", "dropped", 20}, // id 0: saved without texts or data
        {-7, "dropped", nullptr, 5},
    };
    for (bool framed : {false, true})
        for (const Plugin& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.id << " " << c.dataSize << (framed ? " framed" : " plain"));
            auto polygon = makePlugin(c, dir);
            save(*polygon, dir.file("plugin.qzm"), framed);
            Qvc_PolygonEx back;
            ASSERT_EQ(load(back, dir.file("plugin.qzm"), framed), 0);
            EXPECT_EQ(back.triangleCount, 12);
            if (c.id > 0) {
                EXPECT_EQ(back.pluginId, c.id);
                EXPECT_EQ(text(back.name), text(polygon->name));
                // A null second text is saved as length 0 and must load as absent again, not as an
                // empty string.
                EXPECT_EQ(text(back.secondText), text(polygon->secondText));
                // Handed back byte for byte.
                int32_t id = 0;
                const char *name = nullptr, *second = nullptr;
                ASSERT_EQ(back.getPlugin(id, name, second, dir.file("back.dat").c_str()), 0);
                EXPECT_EQ(readBytes(dir.file("back.dat")), parameterBytes(c.dataSize));
            } else {
                // Neither 0 nor -7 survives the trip: both load as -1, the id of a polygon without
                // a plug-in.
                EXPECT_EQ(back.pluginId, -1);
                EXPECT_FALSE(back.name.has_value());
                EXPECT_FALSE(back.secondText.has_value());
                EXPECT_TRUE(back.data.empty());
            }
        }
}

TEST(PolygonExFile, TheRecordBehindAPlainPluginPolygonReadsWhole) {
    qvtest::TempDir dir;
    auto polygon = makePlugin({3, "plug", "second", 41}, dir);
    Qvc_Pull pull;
    pull.sectType = 1;
    pull.placement.setLocation(4, 5, 6);
    for (bool framed : {false, true}) {
        SCOPED_TRACE(framed);
        {
            // The inner scope destroys the stream, and so closes the file, before it is opened
            // again for reading.
            Qvc_BlockStream out(dir.file("two.qzm").c_str(), "wb", 10);
            out.setVersion(framed ? 10 : 8);
            ASSERT_EQ(framed ? polygon->saveFile(out) : polygon->saveFilePlain(out), 0);
            ASSERT_EQ(framed ? pull.saveFile(out) : pull.saveFilePlain(out), 0);
        }
        Qvc_BlockStream in(dir.file("two.qzm").c_str(), "rb", 10);
        // The same loadFile reads both forms, so the stream has to be set to the version used for
        // writing: 8 for plain, 10 for framed.
        in.setVersion(framed ? 10 : 8);
        Qvc_PolygonEx back;
        Qvc_Pull pullBack;
        ASSERT_EQ(back.loadFile(in), 0);
        // The pull starts wherever the polygon's load stopped. One plug-in field or spare word
        // left unread would shift every value checked below.
        ASSERT_EQ(pullBack.loadFile(in), 0);
        EXPECT_EQ(back.pluginId, 3);
        EXPECT_EQ(pullBack.sectType, 1);
        EXPECT_EQ(pullBack.pointCount(), 4);
        EXPECT_EQ(pullBack.placement.location.y, 5.0f);
        EXPECT_EQ(in.remainingBytes(), 0);
    }
}

TEST(PolygonExFile, LengthsTheFileCannotHoldAreRefusedAndKeepThePluginFields) {
    qvtest::TempDir dir;
    auto saved = makePlugin({3, "plug", "second", 41}, dir);
    save(*saved, dir.file("plain.qzm"), false);
    const std::string bytes = readBytes(dir.file("plain.qzm"));
    const size_t base = plainPolygonSize(dir);
    // Offsets behind the polygon: id, name length, name, second length, second, data size.
    const size_t nameAt = base + 4, secondAt = nameAt + 4 + 4, dataAt = secondAt + 4 + 6;
    struct Case {
        const char* label;
        size_t at;
        int32_t value;
    };
    // Behind the data size lie 41 data bytes and 12 spare ones, 53 in all, so 42 + 12 = 54 asks
    // for just one byte more than the file has left.
    const Case cases[] = {
        {"negative name length", nameAt, -1},
        {"name beyond the file", nameAt, 5000},
        {"name beyond 16 bits", nameAt, 65536},
        {"second text beyond the file", secondAt, 0x7fffffff},
        {"data beyond the file", dataAt, 42 + 12},
        {"negative data size", dataAt, -100},
    };
    QuietMessages quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string damaged = bytes;
        // Four bytes replace four, so the file keeps its size and only the length it claims is
        // wrong.
        damaged.replace(c.at, 4, le32(c.value));
        writeBytes(dir.file("bad.qzm"), damaged);
        // The target already carries a different plug-in, so a field taken over before the load
        // failed would show. The load may replace the old fields only once the new ones have been
        // read.
        auto polygon = makePlugin({8, "kept", "kept too", 5}, dir);
        EXPECT_EQ(load(*polygon, dir.file("bad.qzm"), false), kErrRead);
        EXPECT_EQ(polygon->pluginId, 8);
        EXPECT_EQ(text(polygon->name), "kept");
        EXPECT_EQ(text(polygon->secondText), "kept too");
        EXPECT_EQ(polygon->data.size(), 5u);
    }
    // The file cut short inside the spare words.
    writeBytes(dir.file("short.qzm"), bytes.substr(0, bytes.size() - 6));
    // Six bytes less leaves the first spare word whole and cuts the second in half. Id, texts and
    // data are all intact here, and still the old name must stay.
    auto polygon = makePlugin({8, "kept", nullptr, 5}, dir);
    EXPECT_EQ(load(*polygon, dir.file("short.qzm"), false), kErrRead);
    EXPECT_EQ(text(polygon->name), "kept");
}

// ---- Render files -------------------------------------------------------------------------------

// The plug-in polygon in the suites every primitive shares (primitivesuites.h): the cube.
struct PolygonEx {
    // The traits that PrimitiveRender asks for. The suite sets a unit factor of 2 on the shape and
    // expects one record per mesh in both render files.
    static std::unique_ptr<Qvc_PolygonEx> renderShape() { return cubePolygon<Qvc_PolygonEx>(); }
    // The suite stops if the cube builds any other number of meshes.
    static constexpr uint16_t renderMeshes = 1;
};

} // namespace

namespace primtest {
// Has to stand in primtest, where the suite is defined, because the macro refers to names
// generated there. The last argument is the traits struct above, not the shape class.
INSTANTIATE_TYPED_TEST_SUITE_P(PolygonEx, PrimitiveRender, PolygonEx);
} // namespace primtest
