// The help sentences of the command keys, in the edition this program is built for.
#include "common/commandhelp.h"
#include "common/edition.h"
#include "common/mainstate.h"

#include <gtest/gtest.h>

namespace {

// Compares the sentences of commandHelpText with literal Japanese texts, passing each key through
// help(). Some sentences depend on more than the key: on the edition, on the check lookup or on
// LastUndoKind. The tests that set the lookup or the undo kind put them back at their end, since
// both outlive a test.
QString help(const char* key) {
    return commandHelpText(QString::fromLatin1(key));
}

} // namespace

TEST(CommandHelp, KeysAreComparedExactly) {
    EXPECT_EQ(help("ReadQz"),
              QStringLiteral("選択したパーツファイルの内容を現在の階層に読み込みます"));
    // An unknown key gives an empty string, not an error; this one differs from "ReadQz" only in
    // the case of one letter.
    EXPECT_EQ(help("Readqz"), QString());
    EXPECT_EQ(help("LinkCopy"), QString());
    EXPECT_EQ(help("NoSuchKey"), QString());
    EXPECT_EQ(help("GeneralProperty"), QStringLiteral("描画に関する環境を設定"));
    EXPECT_EQ(help("FloorDrag"),
              QStringLiteral("マウスドラッグで床／天井の大きさを指定して下さい"));
}

TEST(CommandHelp, QuitNamesTheEditionsProduct) {
    const QString product = QString::fromUtf8(currentEdition().productName);
    EXPECT_EQ(help("Quit"), product + QStringLiteral("を終了します"));
    // Spells the product name out, because the check above takes it from the same edition record
    // and would accept a wrong name there.
    EXPECT_EQ(help("Quit"), currentEdition().productCode == 7115
                                ? QStringLiteral("Marlowen PROを終了します")
                                : QStringLiteral("Tolvane PROを終了します"));
}

TEST(CommandHelp, SwitchesNameTheStateTheyAreAboutToTake) {
    const struct {
        bool shading, texture;
        const char* shadingText;
        const char* textureText;
    } cases[] = {{true, true, "ワイヤフレーム表示に切り替えました",
                  "テキスチャの表示をＯＦＦに切り替えました"},
                 {false, false, "シェーディング表示に切り替えました",
                  "テキスチャの表示をＯＮに切り替えました"}};
    for (const auto& c : cases) {
        // The lambda holds c by reference, so it is valid for this pass only. It answers c.texture
        // for every item but "ShadingModeMenu".
        setCommandHelpCheckLookup([&](const char* item) {
            return QLatin1StringView(item) == u"ShadingModeMenu" ? c.shading : c.texture;
        });
        EXPECT_EQ(help("ShadingMode"), QString::fromUtf8(c.shadingText));
        EXPECT_EQ(help("TextureMode"), QString::fromUtf8(c.textureText));
    }
    // Removes the last lambda, whose reference to c has ended with the loop.
    setCommandHelpCheckLookup({});
}

TEST(CommandHelp, UndoNamesTheKindUndone) {
    const struct {
        int16_t kind;
        const char* text;
    } cases[] = {{1, "カットを取り消しました"},
                 {2, "貼り付けを取り消しました"},
                 {3, "移動を取り消しました"},
                 {6, "視点変更を取り消しました"},
                 {7, "三面図変更を取り消しました"},
                 {10, "ﾃｸｽﾁｬ設定を取り消しました"},
                 {11, "削除を取り消しました"},
                 {13, "色設定を取り消しました"},
                 {0, ""},
                 {4, ""},
                 {5, ""},
                 {14, ""},
                 {15, ""},
                 {17, ""},
                 {18, ""}};
    for (const auto& c : cases) {
        LastUndoKind = c.kind;
        EXPECT_EQ(help("Undo"), QString::fromUtf8(c.text)) << c.kind;
    }
    LastUndoKind = 0;
}
