// The lists of files a part subtree uses, and the path changes, through the exported routines.
#include "io/usedfiles.h"

#include "../../model/tests/enginetest_support.h"
#include "../../model/tests/texturetest_support.h"
#include "model/action.h"
#include "model/engine.h"
#include "model/image.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/searchpath.h"
#include "model/texture.h"
#include "paths/paths.h"
#include "qvtest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds small part trees whose shapes have textures and whose actions have sounds, runs the
// exported list and path-change calls on them, and checks what lands in the list files or in the
// engine's records. The fixture starts the engine before a test adds anything, because parts,
// models and textures live in its shared tables. A test then hangs textures and sounds on the
// models, calls lists() and reads the result back through lines(). A later call replaces the list
// files, so one result has to be read before the next is requested.
QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

class UsedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Qvi_Initialize(), 0);
        // The files are written under the converted name, while texture() hands the engine the raw
        // bytes, so the third name covers the conversion between the two.
        for (const char* name : {"wood.bmp", "tile.bmp", "\x96\xd8.bmp"})
            texturetest::writeChecker(qvpath::toFileSystem(pictures.file(name)));
        for (const char* name : {"door.wav", "bell.wav"})
            qvtest::writeText(sounds.file(name), "RIFF....WAVE");
    }
    void TearDown() override { Qvi_Terminate(); }

    int32_t texture(const std::string& file, int32_t transparent = 0) {
        QvBasicString name = basic(pictures.file(file));
        const int32_t t = Qvi_CreateTexture(&name);
        qvFreeBasicString(name);
        EXPECT_GE(t, 0);
        textureTable().at(t)->transparentSwitch = transparent;
        return t;
    }
    // A child of the root with a model of `shapes` boxes.
    int32_t part(int32_t shapes) {
        const int32_t p = createChildParts(0);
        const int32_t m = createModel();
        EXPECT_EQ(addPartsModel(p, m), 0);
        for (int32_t k = 0; k < shapes; ++k)
            getModel(m)->createShape(kShapeCube);
        return p;
    }
    int32_t modelOf(int32_t p) { return getParts(p)->modelIndex; }

    // Splits at CR LF and drops the separators: "2\r\nab\r\n" gives "2" and "ab", since start
    // reaches the text's size after the second line and no empty entry follows.
    std::vector<std::string> lines(const std::string& path) {
        const std::string text = qvtest::readText(path);
        std::vector<std::string> all;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            // Going on with npos would wrap start round to 1 and scan the same text again without
            // end.
            if (end == std::string::npos)
                break;
            all.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return all;
    }

    int32_t lists(int32_t parts, bool forVrml, int32_t convert = 0) {
        QvBasicString t = basic(textureList), s = basic(soundList);
        const int32_t r = forVrml ? Qvi_GetUsingFileListForVRML(parts, &t, &s, convert)
                                  : Qvi_GetUsingFileList(parts, &t, &s);
        qvFreeBasicString(t);
        qvFreeBasicString(s);
        return r;
    }

    qvtest::TempDir pictures, sounds, out;
    // Built from out, so these must stay declared after it: members are initialised in order of
    // declaration.
    std::string textureList = out.file("texlist.txt"), soundList = out.file("soundlist.txt");
    enginetest::BoxRecorder boxes;
};

TEST_F(UsedFiles, ListsNameEachUsedFileOnce) {
    const int32_t p = part(2), q = part(1), unused = part(1);
    const int32_t wood = texture("wood.bmp", 1);
    const int32_t woodAgain = texture("wood.bmp", 0); // the same image, another switch
    const int32_t tile = texture("tile.bmp");
    Qvi_SetShapeTexture(modelOf(p), 0, wood);
    Qvi_SetShapeTexture(modelOf(p), 1, tile);
    Qvi_SetShapeTexture(modelOf(q), 0, woodAgain);
    Qvi_SetShapeTexture(modelOf(unused), 0, texture("\x96\xd8.bmp"));
    getParts(0)->removeChild(unused); // out of the tree the lists walk

    // The bare name "door.wav" is found through this folder.
    insertSearchPath(1, 0, sounds.path().c_str());
    for (int32_t m : {modelOf(p), modelOf(q)}) {
        ASSERT_EQ(getModel(m)->newAction(), 0);
        Qvc_Action& action = *getModel(m)->action;
        action.setSound(kSoundStart, "door.wav");
        action.setSlotSwitch(kSoundStart, 1);
        // Its slot is switched on like the others, so only the file that cannot be found keeps
        // this sound out of the list.
        action.setSound(kSoundStop, "missing.wav");
        action.setSlotSwitch(kSoundStop, 1);
    }
    getModel(modelOf(q))->action->setSound(kSoundArrive, sounds.file("bell.wav").c_str());
    getModel(modelOf(q))->action->setSlotSwitch(kSoundArrive, 1);

    ASSERT_EQ(lists(0, false), 0);
    const std::vector<std::string> textures = lines(textureList);
    ASSERT_EQ(textures.size(), 3u);
    // The first line is the count. Two textures of wood.bmp count once, tile.bmp is the second,
    // and the removed part's picture is not counted, which makes three lines in all.
    EXPECT_EQ(textures[0], "2");
    EXPECT_NE(textures[1].find(pictures.file("wood.bmp")), std::string::npos);
    // An entry starts with a number six characters wide, then two spaces, then the path, as in the
    // sound lines below.
    EXPECT_EQ(textures[1].substr(6, 2), "  ");
    EXPECT_NE(textures[2].find(pictures.file("tile.bmp")), std::string::npos);
    const std::vector<std::string> soundLines = lines(soundList);
    ASSERT_EQ(soundLines.size(), 3u);
    EXPECT_EQ(soundLines[0], "2");
    EXPECT_EQ(soundLines[1], "     0  " + sounds.file("door.wav"));
    EXPECT_EQ(soundLines[2], "     1  " + sounds.file("bell.wav"));

    ASSERT_EQ(lists(0, true), 0);
    const std::vector<std::string> vrml = lines(textureList);
    ASSERT_EQ(vrml.size(), 3u);
    const std::string woodName = pictures.file("wood.bmp");
    // The fields are the picture's path, the transparent switch and the name to use in the world.
    // The 1 comes from wood, met first through p, not the 0 of woodAgain.
    EXPECT_EQ(vrml[1], "\"" + woodName + "\" \"1\" \"" + woodName + "\""); // the first texture's
    EXPECT_EQ(lists(q, false), 0);
    EXPECT_EQ(lines(textureList)[0], "1");
    // No part 77 exists, and the list call reports that as -2.
    EXPECT_EQ(lists(77, false), -2);
}

TEST_F(UsedFiles, VrmlNamesForPicturesWithJapaneseNames) {
    const int32_t p = part(1);
    const int32_t t = texture("\x96\xd8.bmp");
    Qvi_SetShapeTexture(modelOf(p), 0, t);
    ASSERT_EQ(lists(p, true, 1), 0);
    const std::vector<std::string> vrml = lines(textureList);
    ASSERT_EQ(vrml.size(), 2u);
    // The generated name carries the number of the image, not that of the texture.
    const int32_t image = textureTable().at(t)->image;
    const std::string generated = "\" \"0\" \"qztex_" + std::to_string(image) + ".bmp\"";
    // Without this check a line that is too short would make the unsigned subtraction below wrap.
    ASSERT_GE(vrml[1].size(), generated.size());
    EXPECT_EQ(vrml[1].substr(vrml[1].size() - generated.size()), generated);
    ASSERT_EQ(lists(p, true, 0), 0);
    EXPECT_NE(lines(textureList)[1].find("\" \"0\" \"" + pictures.file("\x96\xd8.bmp")),
              std::string::npos);
}

TEST_F(UsedFiles, PathChangesPointAtTheCopies) {
    const int32_t p = part(1);
    const int32_t t = texture("wood.bmp");
    Qvi_SetShapeTexture(modelOf(p), 0, t);
    QvBasicString folder = basic("D:\\copy\\");
    EXPECT_EQ(Qvi_ChangeTexturePath(p, &folder), 0);
    qvFreeBasicString(folder);
    EXPECT_STREQ(imageTable().at(textureTable().at(t)->image)->fileName, "D:\\copy\\wood.bmp");

    insertSearchPath(1, 0, sounds.path().c_str());
    ASSERT_EQ(getModel(modelOf(p))->newAction(), 0);
    Qvc_Action& action = *getModel(modelOf(p))->action;
    action.setSound(kSoundStart, "door.wav");
    action.setSlotSwitch(kSoundStart, 1);
    qvtest::TempDir copies;
    // The copy must exist under the new folder here; the action's bare name then becomes the full
    // path of that copy.
    qvtest::writeText(copies.file("door.wav"), "RIFF....WAVE");
    folder = basic(copies.path() + "/");
    EXPECT_EQ(Qvi_ChangeSoundPath(p, &folder), 0);
    qvFreeBasicString(folder);
    EXPECT_EQ(std::string(action.soundFile(kSoundStart)), copies.file("door.wav"));
    EXPECT_EQ(Qvi_ChangeSoundPath(-4, &folder), -2);
}

} // namespace
