// The VRML anchor and inline dialogs from the main window's menu over the real engine: the
// shape, part and missing targets, deletion with its question, the inline URL checks and the
// URLs taken from Internet shortcut files.
#include "behaviourtest.h"

#include "behaviours/vrmlforms.h"
#include "files/etcfileform.h"

#include <QCheckBox>

using namespace behaviourtest;

namespace {

// The engine's return code is kept beside the texts because the texts alone cannot tell the cases
// apart: an anchor with empty strings gives 0, no anchor at all gives -1.
struct Anchor {
    int32_t result;
    QString description, url;
};

// Reads the engine directly and not the dialog's boxes, so a check sees what was really stored at
// that moment. Calling it again after a click shows the effect of that click.
Anchor partAnchor(int32_t part) {
    EngineString description, url;
    const int32_t result = Qvi_GetPartsAnchor(part, description.ref(), url.ref());
    return {result, description.text(), url.text()};
}

class VrmlTest : public BehaviourTest {
public:
    // Opens the dialog through the menu item and runs the steps inside it. The handler has to be
    // registered before the menu click, because the dialog is modal and opens during that click;
    // ran then proves that the expected form did appear.
    template <class Dialog>
    void withDialog(const char* item, const char* form, std::function<void(Dialog*)> steps) {
        bool ran = false;
        onModal(QString::fromLatin1(form), [&](QWidget* dialog) {
            ran = true;
            steps(qobject_cast<Dialog*>(dialog));
            // A failed ASSERT leaves the steps early with the dialog still open. Rejecting it here
            // lets the modal call return, so the test can go on.
            if (dialog->isVisible())
                qobject_cast<QDialog*>(dialog)->reject();
        });
        window_->menuClick(QString::fromLatin1(item));
        EXPECT_TRUE(ran);
    }
    // The whole selection is cleared first, since a model and shape left from an earlier step
    // would win over the part in vrmlTargetOfSelection.
    void selectPart(int32_t part) {
        SelectionState = {};
        SelectionState.parts = part;
    }
};

} // namespace

TEST_F(VrmlTest, AnchorsOfPartsAndShapesAreLoadedSavedAndDeleted) {
    // A part without model gets one on opening, also when the dialog is cancelled.
    const int32_t bare = Qvi_CreateChildParts(0);
    selectPart(bare);
    // The model is created while the dialog is being constructed, before a button can be clicked,
    // so Cancel does not take it back. The cancelled dialog still stores no anchor, hence the -1
    // below.
    withDialog<Vrm_AnchorFormDialog>("VrmlAnchorMenu", "Vrm_AnchorForm", [](auto* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("VRMLアンカー設定"));
        EXPECT_TRUE(dialog->target().isPart());
        EXPECT_TRUE(dialog->UrlText()->text().isEmpty());
        click(dialog, "CancelCmd");
    });
    EXPECT_GE(Qvi_GetPartsModelIndex(bare), 0);
    EXPECT_EQ(partAnchor(bare).result, -1);

    const int32_t part = boxPart({0, 0, 0}, {10, 10, 10});
    selectPart(part);
    withDialog<Vrm_AnchorFormDialog>("VrmlAnchorMenu", "Vrm_AnchorForm", [](auto* dialog) {
        dialog->UrlText()->setText(QStringLiteral("http://example.org/room.html"));
        dialog->DescriptionText()->setText(QStringLiteral("居間"));
        click(dialog, "OKCmd");
    });
    EXPECT_EQ(partAnchor(part).url, QStringLiteral("http://example.org/room.html"));
    EXPECT_EQ(partAnchor(part).description, QStringLiteral("居間"));

    // "削除": No keeps the anchor; Yes deletes it and empties the boxes; OK then writes an
    // empty anchor.
    withDialog<Vrm_AnchorFormDialog>("VrmlAnchorMenu", "Vrm_AnchorForm", [&](auto* dialog) {
        // This is a new dialog object, so the text can only have come back from the engine through
        // LoadData.
        EXPECT_EQ(dialog->UrlText()->text(), QStringLiteral("http://example.org/room.html"));
        {
            // The answer No belongs to this block alone; the recorder ends with it, before the one
            // that answers Yes is made.
            BoxRecorder no({QV_IDNO});
            click(dialog, "DeleteCmd");
            // The count is asserted and not just expected, because the next lines index the first
            // box.
            ASSERT_EQ(no.boxes.size(), 1u);
            EXPECT_EQ(no.boxes[0].text,
                      QStringLiteral("アンカー設定を削除します。よろしいですか。"));
            EXPECT_EQ(no.boxes[0].title, QStringLiteral("アンカー設定の削除"));
            EXPECT_EQ(no.boxes[0].style,
                      int32_t(QV_MB_YESNO | QV_MB_ICONWARNING | QV_MB_DEFBUTTON2));
        }
        // With No, DeleteCmd_Click returns before it reaches the engine, so the anchor is still
        // there.
        EXPECT_EQ(partAnchor(part).result, 0);
        {
            BoxRecorder yes({QV_IDYES});
            click(dialog, "DeleteCmd");
        }
        // The deletion shows in the engine while the dialog is still open, without waiting for OK.
        EXPECT_EQ(partAnchor(part).result, -1);
        EXPECT_TRUE(dialog->UrlText()->text().isEmpty());
        EXPECT_TRUE(dialog->DescriptionText()->text().isEmpty());
        // The anchor's OK does not look at whether the boxes are empty. It saves two empty
        // strings, and so the result goes from -1 back to 0 with an empty URL.
        click(dialog, "OKCmd");
    });
    EXPECT_EQ(partAnchor(part).result, 0);
    EXPECT_TRUE(partAnchor(part).url.isEmpty());

    // A shape target, and no target at all.
    const int32_t model = Qvi_GetPartsModelIndex(part);
    SelectionState = {};
    SelectionState.model = model;
    // Index 0 is a valid shape, as isShape takes values from 0 up. The part stays unset here, so
    // the shape functions of the engine are the ones exercised.
    SelectionState.shape = 0;
    withDialog<Vrm_AnchorFormDialog>("VrmlAnchorMenu", "Vrm_AnchorForm", [](auto* dialog) {
        EXPECT_TRUE(dialog->target().isShape());
        dialog->UrlText()->setText(QStringLiteral("door.html"));
        click(dialog, "OKCmd");
    });
    EngineString description, url;
    EXPECT_EQ(Qvi_GetShapeAnchor(model, 0, description.ref(), url.ref()), 0);
    EXPECT_EQ(url.text(), QStringLiteral("door.html"));
    SelectionState = {};
    withDialog<Vrm_AnchorFormDialog>("VrmlAnchorMenu", "Vrm_AnchorForm", [](auto* dialog) {
        EXPECT_TRUE(dialog->target().none());
        // Without a target LoadData returns before it touches the boxes, so the constructor's
        // preset stays. A target without an anchor has its box cleared instead, as the bare part
        // showed above.
        EXPECT_EQ(dialog->UrlText()->text(), QStringLiteral("http://"));
        EXPECT_TRUE(dialog->DescriptionText()->text().isEmpty());
        // OK without a target must still close the dialog, although SaveData has nothing to write
        // to.
        click(dialog, "OKCmd");
    });
}

TEST_F(VrmlTest, InlineUrlsAreCheckedBeforeTheyAreWritten) {
    const int32_t part = boxPart({0, 0, 0}, {10, 10, 10});
    selectPart(part);
    const QString pathMessage = QStringLiteral("「外部ファイルに出力する」場合は、\n"
                                               "パス付きのファイル名を指定することは\n"
                                               "できません。ファイル名のみを指定してください。");
    const QString extensionMessage = QStringLiteral("ファイルの拡張子を .wrlにしてください。");
    struct Case {
        QString url;
        bool exportSwitch;
        // The expected messages in the order they are shown; an empty list stands for an accepted
        // URL.
        QStringList messages;
    };
    const Case cases[] = {
        {QStringLiteral("room.wrl"), true, {}},
        {QStringLiteral("ROOM.WRL"), true, {}},
        {QStringLiteral("room.wrl  "), true, {}},
        {QStringLiteral("room.vrml"), true, {extensionMessage}},
        {QStringLiteral("worlds/room.wrl"), true, {pathMessage}},
        {QStringLiteral("worlds\\room.wrl"), true, {pathMessage}},
        {QStringLiteral("HTTP://example.org/room.wrl"), true, {pathMessage}},
        {QStringLiteral("http://example.org/room.wrl"), false, {}},
        {QStringLiteral("http://example.org/room.htm"), true, {pathMessage, extensionMessage}},
    };
    withDialog<Vrm_InlineFormDialog>("VrmlInlineMenu", "Vrm_InlineForm", [&](auto* dialog) {
        // A part without an inline gives -1 on loading, which clears the URL and ticks the switch.
        EXPECT_TRUE(dialog->UrlCheck()->isChecked());
        EXPECT_TRUE(dialog->UrlText()->text().isEmpty());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url.toStdString());
            dialog->UrlText()->setText(c.url);
            dialog->UrlCheck()->setChecked(c.exportSwitch);
            // A new recorder for each case keeps the messages of the case before out of the
            // comparison.
            BoxRecorder boxes;
            // CheckUrl is called directly and not through OK, so an accepted URL does not close
            // the dialog and one opening serves all the cases.
            EXPECT_EQ(dialog->CheckUrl(), c.messages.isEmpty() ? 0 : 1);
            QStringList shown;
            for (const Box& b : boxes.boxes) {
                shown << b.text;
                EXPECT_EQ(b.title, QStringLiteral("確認"));
            }
            EXPECT_EQ(shown, c.messages);
        }
        // A refused URL keeps the dialog open and writes nothing.
        dialog->UrlText()->setText(QStringLiteral("room.vrml"));
        dialog->UrlCheck()->setChecked(true);
        {
            BoxRecorder boxes;
            click(dialog, "OKCmd");
        }
        EXPECT_TRUE(dialog->isVisible());
        dialog->UrlText()->setText(QStringLiteral("room.wrl"));
        click(dialog, "OKCmd");
    });
    EngineString url;
    // Starts at a value the dialog does not write, so the 1 expected below must come from the
    // engine.
    int32_t flag = -1;
    EXPECT_EQ(Qvi_GetPartsInline(part, url.ref(), &flag), 0);
    EXPECT_EQ(url.text(), QStringLiteral("room.wrl"));
    EXPECT_EQ(flag, 1);
    // An empty URL closes without writing; deletion asks first and empties the boxes.
    withDialog<Vrm_InlineFormDialog>("VrmlInlineMenu", "Vrm_InlineForm", [&](auto* dialog) {
        EXPECT_EQ(dialog->UrlText()->text(), QStringLiteral("room.wrl"));
        dialog->UrlText()->clear();
        click(dialog, "OKCmd");
    });
    // The stored inline is still found: OK with an empty box skips SaveData and does not count as
    // a deletion.
    EXPECT_EQ(Qvi_GetPartsInline(part, url.ref(), &flag), 0);
    withDialog<Vrm_InlineFormDialog>("VrmlInlineMenu", "Vrm_InlineForm", [&](auto* dialog) {
        BoxRecorder yes({QV_IDYES});
        click(dialog, "DeleteCmd");
        ASSERT_EQ(yes.boxes.size(), 1u);
        EXPECT_EQ(yes.boxes[0].title, QStringLiteral("インライン設定の削除"));
        EXPECT_TRUE(dialog->UrlText()->text().isEmpty());
        // LoadData runs again after the deletion, finds no inline and puts the switch back to
        // ticked.
        EXPECT_TRUE(dialog->UrlCheck()->isChecked());
    });
    EXPECT_EQ(Qvi_GetPartsInline(part, url.ref(), &flag), -1);
}

TEST_F(VrmlTest, InternetShortcutsGiveTheirUrl) {
    struct Case {
        const char* what;
        const char* name;
        QByteArray text; // null: no file
        QString url;     // empty: the path itself
    };
    const Case cases[] = {
        {"the URL line after the header", "site.url",
         "[Other]\r\nURL=http://wrong/\r\n[InternetShortcut]\r\nIconIndex=0\r\n"
         "URL=http://example.org/a.wrl\r\n",
         QStringLiteral("http://example.org/a.wrl")},
        {"a name ending in URL in capitals", "SITE.URL",
         "[InternetShortcut]\nurl=file:///worlds/b.wrl\n", QStringLiteral("file:///worlds/b.wrl")},
        {"text behind the header counts as the next line", "joined.url",
         "[InternetShortcut]\rURL=http://example.org/c.wrl\n",
         QStringLiteral("http://example.org/c.wrl")},
        {"no URL line gives the path", "empty.url", "[InternetShortcut]\nIconIndex=1\n", {}},
        {"a shortcut that cannot be read gives the path", "missing.url", QByteArray(), {}},
        {"another file gives its path", "world.wrl", "#VRML V2.0 utf8\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tempPath(c.name);
        // A null array leaves the file out, so opening it fails; an empty but non-null one would
        // still create a file.
        if (!c.text.isNull())
            writeFile(path, c.text);
        EXPECT_EQ(GetUrl(path), c.url.isEmpty() ? path : c.url);
    }
    // "参照..." puts the shortcut's URL into the box.
    const QString shortcut = tempPath("site.url");
    const int32_t part = boxPart({0, 0, 0}, {10, 10, 10});
    selectPart(part);
    withDialog<Vrm_InlineFormDialog>("VrmlInlineMenu", "Vrm_InlineForm", [&](auto* dialog) {
        // The file form opens inside the click on "参照...", so its handler must be in place before
        // that click. It is a second modal dialog on top of the first.
        onModal(QStringLiteral("Etc_FileForm"), [&](QWidget* form) {
            qobject_cast<Etc_FileForm*>(form)->Filename()->setText(shortcut);
            click(form, "OKCmd");
        });
        click(dialog, "RefCmd(0)");
        EXPECT_EQ(dialog->UrlText()->text(), QStringLiteral("http://example.org/a.wrl"));
        // Choosing a file changes the box and nothing else. After Cancel the engine must still
        // report that the part has no inline.
        click(dialog, "CancelCmd");
    });
    EngineString url;
    int32_t flag = 0;
    EXPECT_EQ(Qvi_GetPartsInline(part, url.ref(), &flag), -1);
}
