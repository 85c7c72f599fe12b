// Files written and read in a Qt program under a comma-decimal locale: Qt takes the user's
// locale (LC_ALL=de_DE.UTF-8 here) for the C library, yet a scene, its VRML, render and X files
// must carry the C locale's numbers and a DXF file's "0.5" must read as a half. A program of its
// own, since the locale and the application are the process's.
#include "io/dxfreader.h"

#include "model/drawinfo.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "qvtest.h"

#include "vendra.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

struct Basic {
    explicit Basic(const std::string& text)
        : s(qvAllocBasicString(text.data(), uint32_t(text.size()))) {}
    ~Basic() { qvFreeBasicString(s); }
    QvBasicString s;
};

class QtLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        static int argc = 1;
        static char name[] = "engine_locale_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app.reset(); }

    void SetUp() override {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",")
            << "the de_DE.UTF-8 locale is missing (Debian: locales-all)";
        ASSERT_EQ(Qvi_Initialize(), 0);
        part = Qvi_CreateChildParts(0);
        ASSERT_GT(part, 0);
        const int32_t model = Qvi_CreateModel();
        ASSERT_EQ(Qvi_AddModel(part, model), 0);
        for (int32_t type : {1, 2, 3}) {
            const int32_t shape = Qvi_CreateShape(model, type);
            ASSERT_GE(shape, 0);
            Vector3 location{0.5f, -1.25f, 2.75f}, rotation{0, 0, 30}, size{1.5f, 0.5f, 0.25f};
            ASSERT_EQ(Qvi_SetShapeOffset(model, shape, &location, &rotation, &size), 0);
        }
        Vector3 position{10.5f, 0.25f, -3.5f}, rotation{0, 45, 0}, size{1, 1, 1};
        ASSERT_EQ(Qvi_SetPartsOffset(part, &position, &rotation, &size), 0);
    }
    void TearDown() override { Qvi_Terminate(); }

    // The file the writer makes here, and the one it makes with the C locale's numbers (by one
    // name in two folders, since a file may name its picture folder after itself).
    std::pair<std::string, std::string> writtenBothWays(const std::string& name,
                                                        const std::function<int32_t(Basic&)>& w) {
        qvtest::TempDir plainDir;
        Basic here(dir.file(name)), plain(plainDir.file(name));
        EXPECT_GE(w(here), 0);
        const std::string user = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, "C");
        EXPECT_GE(w(plain), 0);
        std::setlocale(LC_NUMERIC, user.c_str());
        std::string a = qvtest::readText(dir.file(name)), b = qvtest::readText(plainDir.file(name));
        for (std::string* text : {&a, &b}) // the folders' names, where a file holds them
            for (const std::string& folder : {dir.path(), plainDir.path()})
                for (std::size_t at; (at = text->find(folder)) != std::string::npos;)
                    text->replace(at, folder.size(), "<folder>");
        return {a, b};
    }

    static std::unique_ptr<QCoreApplication> app;
    qvtest::TempDir dir;
    int32_t part = -1;
};

std::unique_ptr<QCoreApplication> QtLocale::app;

TEST_F(QtLocale, ExportsWriteTheNumbersOfTheCLocale) {
    struct Case {
        const char* what;
        const char* name;
        std::function<int32_t(Basic&)> write;
        const char* number; // a number the file must hold as written in the C locale
    };
    Basic none("");
    const Case cases[] = {
        {"VRML", "scene.wrl",
         [&](Basic& f) { return Qvi_SaveVRMLFile(0, &f.s, 0, &none.s, &none.s, &none.s, 0); },
         "10.5"},
        {"render file", "scene.qza", [&](Basic& f) { return Qvi_RaytraceFileOut(0, &f.s, 64, 48); },
         "0.707107"},
        {"X file", "scene.x", [&](Basic& f) { return Qvi_XFileOut(0, &f.s); }, "0.500000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [here, plain] = writtenBothWays(k.name, k.write);
        EXPECT_NE(plain.find(k.number), std::string::npos) << plain.substr(0, 600);
        EXPECT_EQ(here, plain);
        if (std::string(k.name).find(".wrl") != std::string::npos)
            EXPECT_EQ(qvtest::vrmlReaderComplaints(dir.file(k.name)), "");
    }
}

TEST_F(QtLocale, ASceneSavedHereReloadsWithItsValues) {
    Basic scene(dir.file("scene.qzm")), comment("");
    ASSERT_EQ(Qvi_SaveFile(0, &scene.s, &comment.s, 0, 0), 0);
    ASSERT_EQ(Qvi_Initialize(), 0);
    QvBasicString out = nullptr;
    int32_t flags = 0;
    ASSERT_EQ(Qvi_LoadFile(-1, &scene.s, &out, 0, &flags), 0);
    qvFreeBasicString(out);
    ASSERT_EQ(Qvi_GetChildPartsNum(0), 1);
    Vector3 position{}, rotation{}, size{};
    ASSERT_EQ(Qvi_GetPartsOffset(Qvi_GetChildPartsIndex(0, 0), &position, &rotation, &size), 0);
    EXPECT_FLOAT_EQ(position.x, 10.5f);
    EXPECT_FLOAT_EQ(position.y, 0.25f);
    // And its VRML export as the C locale writes it.
    Basic none("");
    const auto [here, plain] = writtenBothWays("scene.wrl", [&](Basic& f) {
        return Qvi_SaveVRMLFile(0, &f.s, 0, &none.s, &none.s, &none.s, 0);
    });
    EXPECT_EQ(here, plain);
    EXPECT_EQ(qvtest::vrmlReaderComplaints(dir.file("scene.wrl")), "");
}

TEST_F(QtLocale, DxfNumbersReadWithTheirDecimals) {
    std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n3DFACE\r\n  8\r\nWALL\r\n";
    const char* corners[4][3] = {
        {"0.5", "0.25", "0"}, {"10.5", "0.25", "0"}, {"10.5", "7.75", "0"}, {"0.5", "7.75", "0"}};
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis)
            text += "  " + std::to_string(10 * (axis + 1) + k) + "\r\n" + corners[k][axis] + "\r\n";
    text += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    const std::string path = dir.file("plan.dxf");
    qvtest::writeText(path, text);
    const int32_t child = readDxfFile(path.c_str(), 0x1, drawInfo().lengthUnit, 0);
    ASSERT_GT(child, 0);
    Vector3 low{}, high{};
    ASSERT_EQ(Qvi_GetPartsBoundary(child, 2, &low), 0);
    ASSERT_EQ(Qvi_GetPartsBoundary(child, 3, &high), 0);
    EXPECT_FLOAT_EQ(low.x, 0.5f);
    EXPECT_FLOAT_EQ(low.y, 0.25f);
    EXPECT_FLOAT_EQ(high.x, 10.5f);
    EXPECT_FLOAT_EQ(high.y, 7.75f);
}

} // namespace
