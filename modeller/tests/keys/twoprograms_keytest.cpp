// The two editions run side by side as a user runs them: the staged quorvel and marlowx as child
// processes on one X display, driven by keys. Each keeps a temporary folder of its own, so that
// what one does at its start or at its end never breaks a save of the other.
#include "bmpfixture.h"
#include "stagedprogram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Program = qvtest::StagedProgram;

// "新規パーツ", the name the new-part dialog offers, as the scene file stores it (CP932).
const std::string kNewPartName = "\x90\x56\x8B\x4B\x83\x70\x81\x5B\x83\x63";

std::string commandOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Waits until a shown window of the program has the text in its title (or, with shown false,
// until none has): the main window has its scene's name once the scene is loaded, a dialog or
// box its own title. Keys sent before would go to the splash window or the window below.
bool waitForTitle(const Program& program, const std::string& text, bool shown = true) {
    const std::string command = "for w in $(xdotool search --onlyvisible --pid " +
                                std::to_string(program.pid()) +
                                "); do xdotool getwindowname $w; done 2>/dev/null";
    for (int i = 0; i < 150; ++i) {
        if ((commandOutput(command).find(text) != std::string::npos) == shown)
            return true;
        usleep(200000);
    }
    return false;
}

// Keys, then the window they open (or close) waited for.
struct Step {
    const char* keys;
    const char* title;
    bool shown;
};

void run(Program& program, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        program.keys(step.keys);
        EXPECT_TRUE(waitForTitle(program, step.title, step.shown)) << step.keys;
    }
}

// 終了します。よろしいですか？ (a scene saved), Yes.
const std::vector<Step> kQuit = {{"ctrl+q", "確認", true}, {"y", "確認", false}};

class TwoPrograms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr); }
    void writeScene() {
        // A scene file as the modeller writes one: the thumbnail, then the engine's data.
        std::vector<uint8_t> scene = qvtest::bmp24(8, 8, [](int32_t, int32_t) {
            return qvtest::Rgb{255, 255, 255};
        });
        const std::vector<uint8_t> data =
            qvtest::readFile(qvtest::sourceDir() + "/fuzz/corpus/engine_scene/seed-plain.qzm");
        ASSERT_FALSE(data.empty());
        scene.insert(scene.end(), data.begin(), data.end());
        qvtest::writeFile(scenePath(), scene);
        qvtest::writeFile(otherScenePath(), scene);
        ASSERT_EQ(qvtest::readText(scenePath()).find(kNewPartName), std::string::npos);
    }
    std::string scenePath() const { return dir.file("house.qzm"); }
    std::string otherScenePath() const { return dir.file("other.qzm"); }
    // The scene on disk holds the part made since it was opened (the save is waited for).
    bool sceneHoldsTheNewPart() const {
        for (int i = 0; i < 100; ++i) {
            const std::string saved = qvtest::readText(scenePath());
            if (saved.compare(0, 2, "BM") == 0 && saved.find(kNewPartName) != std::string::npos)
                return true;
            usleep(200000);
        }
        return false;
    }
    // The temporary folders the programs left in the runtime folder.
    static std::vector<std::string> leftInRuntimeFolder() {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR"))) {
            const std::string name = entry.path().filename().string();
            if (name.find("qztmp") != std::string::npos || name.rfind("vendra-", 0) == 0)
                left.push_back(name);
        }
        return left;
    }
    qvtest::TempDir dir;
};

// A save with Ctrl+S after the other edition started and quit, and a Save As whose dialog was
// open while the other edition started: both write the scene, and each program takes only its
// own folder away when it quits.
TEST_F(TwoPrograms, TheOtherEditionsStartAndQuitLeaveASaveWhole) {
    struct Case {
        const char* what;
        std::vector<Step> save;    // what brings the save to the point of writing
        bool otherQuitsBeforeSave; // else the other starts while the save dialog is open
        std::vector<Step> confirm; // what writes it, after the other edition's start
    };
    const Case cases[] = {
        {"Ctrl+S after marlowx quit", {}, true, {{"ctrl+s", "house.qzm", true}}},
        // 名前を付けて保存: OK in the dialog, then Yes to replace the file of that name.
        {"Save As open while marlowx starts",
         {{"alt+f a", "ファイル指定", true}},
         false,
         {{"Return", "確認", true}, {"y", "確認", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeScene();
        Program quorvel("quorvel", {scenePath()});
        ASSERT_TRUE(quorvel.shown());
        ASSERT_TRUE(waitForTitle(quorvel, "house.qzm"));
        // 下層パーツの作成 with the name it offers.
        run(quorvel, {{"ctrl+h", "新規パーツの作成", true}, {"Return", "新規パーツの作成", false}});
        run(quorvel, c.save);
        {
            // With a scene of its own, as the start panel would wait for a choice.
            Program marlowx("marlowx", {otherScenePath()});
            ASSERT_TRUE(marlowx.shown());
            ASSERT_TRUE(waitForTitle(marlowx, "other.qzm"));
            if (c.otherQuitsBeforeSave) {
                run(marlowx, kQuit);
                EXPECT_EQ(marlowx.waitForEnd(), 0);
            }
            run(quorvel, c.confirm);
            EXPECT_TRUE(sceneHoldsTheNewPart());
            if (!c.otherQuitsBeforeSave) {
                run(marlowx, kQuit);
                EXPECT_EQ(marlowx.waitForEnd(), 0);
            }
        }
        // Saved, so the quit asks only whether to end; after a failed save it would ask to save.
        run(quorvel, kQuit);
        EXPECT_EQ(quorvel.waitForEnd(), 0);
        EXPECT_TRUE(sceneHoldsTheNewPart());
        EXPECT_EQ(leftInRuntimeFolder(), std::vector<std::string>());
    }
}

} // namespace
