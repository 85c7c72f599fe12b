// Linked files and the application table on the real main window, engine and registry, with a
// private desktop: XDG folders of the test's own holding stub applications (desktop files
// whose programs record their arguments) and a mimeapps.list, the MIME database linked in.
#include "behaviourtest.h"

#include "behaviours/apptable.h"
#include "behaviours/linkedfiles.h"
#include "files/etcfileform.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <map>

using namespace behaviourtest;

namespace {

// The XDG folders of the test, set before anything reads them.
class PrivateDesktop {
public:
    // The XDG variables are set by members built here, so the private folders apply as soon as the
    // object exists. XDG_CURRENT_DESKTOP gets no name, because a desktop name would bring
    // desktop-specific mimeapps.list files into the lookup.
    explicit PrivateDesktop(const std::string& root)
        : root_(QString::fromStdString(root) + QStringLiteral("/desktop")),
          data_("XDG_DATA_HOME", (root_ + QStringLiteral("/data")).toUtf8().constData()),
          config_("XDG_CONFIG_HOME", (root_ + QStringLiteral("/config")).toUtf8().constData()),
          dataDirs_("XDG_DATA_DIRS", (root_ + QStringLiteral("/share")).toUtf8().constData()),
          configDirs_("XDG_CONFIG_DIRS", (root_ + QStringLiteral("/etc")).toUtf8().constData()),
          desktop_("XDG_CURRENT_DESKTOP", nullptr) {
        // QFile does not create parent folders, so these must exist before the fixture writes its
        // desktop files and mimeapps.list into them.
        for (const char* folder : {"/data/applications", "/config", "/share", "/etc"})
            QDir().mkpath(root_ + QLatin1String(folder));
        // The shared MIME database stays the system's.
        QFile::link(QStringLiteral("/usr/share/mime"), root_ + QStringLiteral("/share/mime"));
    }
    QString applications() const { return root_ + QStringLiteral("/data/applications"); }
    QString config() const { return root_ + QStringLiteral("/config"); }
    QString root() const { return root_; }

private:
    // Has to stay the first member: members are initialised in declaration order, and the
    // initialisers of the environment members read it.
    QString root_;
    qvtest::ScopedEnv data_, config_, dataDirs_, configDirs_, desktop_;
};

// A program that appends each of its arguments as a line to the record file.
QByteArray recorderScript(const QString& record) {
    // The quoted "$@" keeps each argument whole, so a path with blanks gives one line. The script
    // appends, so a record left from an earlier run has to be removed first. The record path
    // stands in single quotes and must not contain one itself.
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() +
           "'; done\n";
}

// Reads the RunObject key into a map, which sorts by name, so comparisons do not depend on the
// order of enumeration. A missing key gives an empty map.
std::map<QString, QString> runObjectValues() {
    std::map<QString, QString> values;
    Qvi_RegSetDefaultRoot(1);
    EngineString keyName{std::string_view("RunObject")};
    if (Qvi_RegCheckKey(keyName.ref()) != 0)
        return values;
    const int32_t key = Qvi_RegOpenKey(keyName.ref());
    // No count is asked for: the index runs up from 0 until the engine returns something other
    // than 0.
    for (int32_t at = 0;; ++at) {
        EngineString name, data;
        if (Qvi_RegEnumValueString(key, at, name.ref(), data.ref()) != 0)
            break;
        // An extension with an empty program stays in the map as an entry of its own, so it
        // differs from an extension that is not stored at all.
        values[name.text()] = data.text();
    }
    Qvi_RegCloseKey(key);
    return values;
}

// Follows part, model, attribute and objects. A negative index at either step makes the count 0,
// so a part without model, without attribute or without objects gives the same empty list. Tests
// that need to tell these apart ask the engine for the indexes themselves.
QStringList objectsOf(int32_t part) {
    QStringList out;
    const int32_t model = Qvi_GetPartsModelIndex(part);
    const int32_t attribute = model >= 0 ? Qvi_GetAttributeIndex(model) : -1;
    const int32_t n = attribute >= 0 ? Qvi_GetObjectNum(attribute) : 0;
    for (int32_t m = 0; m < n; ++m) {
        EngineString name;
        Qvi_GetObject(attribute, m, name.ref());
        out << name.text();
    }
    return out;
}

// Qt finds the desktop's opener once for the whole process and keeps its path, which an earlier
// test may have pointed at a stand-in of its own: the files of this test go to the xdg-open
// found now, which reads the private desktop.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its method name, so open must stay invokable through the meta-object
    // and keep this spelling.
    DesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler refers to this object, so the registration must not outlive it.
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // The opener runs detached, so this returns before the stub application has written anything;
    // a test has to wait for the record file.
    Q_INVOKABLE void open(const QUrl& url) {
        QProcess::startDetached(QStandardPaths::findExecutable(QStringLiteral("xdg-open")),
                                {url.toString()});
    }
};

class LinkedFilesTest : public BehaviourTest {
public:
    // dir_ belongs to the base class and already exists here. Setting the environment in the
    // constructor puts it in place before the base SetUp starts the application and the main
    // window.
    LinkedFilesTest() : desktop_(dir_.path()) {}

    void SetUp() override {
        BehaviourTest::SetUp();
        record_ = tempPath("record.txt");
        stub_ = tempPath("stub-viewer");
        writeFile(stub_, recorderScript(record_), true);
        // The default application for plain text. The path stands unquoted in Exec, so it must
        // hold no blanks; %f is where the opener puts the file's path.
        writeFile(desktop_.applications() + QStringLiteral("/qvstub.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Stub Viewer\nExec=" + stub_.toUtf8() +
                      " %f\nMimeType=text/plain;\n");
        // The program path holds a blank and is quoted for that reason. It is never started here;
        // the tests only compare its command text.
        writeFile(desktop_.applications() + QStringLiteral("/qvweb.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Web Pad\n"
                  "Exec=\"/opt/web pad/bin\" --new %U\nMimeType=text/html;\n");
        // Hidden=true counts as deleted in the desktop entry format. The entry claims text/plain
        // as well, so it would turn up among the listed applications if the flag were ignored.
        writeFile(desktop_.applications() + QStringLiteral("/qvgone.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone %f\nHidden=true\n"
                  "MimeType=text/plain;\n");
        // The first default for text/html names a desktop file that does not exist, so the lookup
        // has to go on to qvweb.desktop.
        writeFile(desktop_.config() + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\ntext/plain=qvstub.desktop;\n"
                  "text/html=missing.desktop;qvweb.desktop;\n");
    }

    // Opens the linked-file dialog of the part through the menu and runs steps in it.
    void withDialog(int32_t part, std::function<void(Run_ObjectRelSetFormDialog*)> steps) {
        // The menu command takes its part from the selection, so all else in it is reset first.
        SelectionState = {};
        SelectionState.parts = part;
        bool ran = false;
        // The steps run from a timer inside the dialog's own event loop, while menuClick below is
        // still waiting. That is why the lambda can hold references to the locals, and why it must
        // be set up before the click.
        onModal(QStringLiteral("Run_ObjectRelSetForm"), [&](QWidget* dialog) {
            ran = true;
            steps(qobject_cast<Run_ObjectRelSetFormDialog*>(dialog));
            // Steps that leave the dialog open end in a cancel; otherwise menuClick would not
            // return.
            if (dialog->isVisible())
                qobject_cast<QDialog*>(dialog)->reject();
        });
        window_->menuClick(QStringLiteral("SetObjectMenu"));
        EXPECT_TRUE(ran);
    }
    // "確認" on the entry of the list.
    void check(Run_ObjectRelSetFormDialog* dialog, const QString& entry) {
        QListWidget* list = dialog->list();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == entry) {
                // The current row and the selection are separate states of a list widget, so both
                // are set before the button is pressed.
                list->setCurrentRow(i);
                list->item(i)->setSelected(true);
            }
        click(dialog, "CheckCommand");
    }

    // Members are destroyed in reverse order, so the URL handler goes first and the environment
    // after it. The folder itself belongs to the base class and outlives both.
    PrivateDesktop desktop_;
    DesktopOpener opener_;
    QString record_, stub_;
};

} // namespace

#include "linkedfiles_test.moc"

TEST_F(LinkedFilesTest, TheListIsKeptOnceInOrderAndOkWritesOrClearsIt) {
    const int32_t part = Qvi_CreateChildParts(0);
    // A new part starts without a model, which makes the index checked after the cancelled dialog
    // proof that the dialog created one.
    ASSERT_EQ(Qvi_GetPartsModelIndex(part), -1);
    // Cancel still leaves the part the model the dialog gave it.
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("リンクファイルの設定"));
        EXPECT_EQ(dialog->list()->count(), 0);
        click(dialog, "CancelCommand");
    });
    EXPECT_GE(Qvi_GetPartsModelIndex(part), 0);
    // The model alone is not enough to show that nothing was linked: the attribute that holds the
    // objects must still be missing.
    EXPECT_EQ(Qvi_GetAttributeIndex(Qvi_GetPartsModelIndex(part)), -1);
    // OK on an empty list of a part that had none writes nothing.
    withDialog(part, [&](Run_ObjectRelSetFormDialog*) {});
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) { click(dialog, "OKCommand"); });
    EXPECT_EQ(Qvi_GetAttributeIndex(Qvi_GetPartsModelIndex(part)), -1);

    // Neither file is created, so adding to the list works on the path alone. The first name holds
    // a blank on purpose.
    const QString first = tempPath("plan a.txt"), second = tempPath("notes.pdf");
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
        // Through the file dialog, then the same file again: kept once, without a message.
        for (int round = 0; round < 2; ++round) {
            // The answer must be waiting before "AddCommand" is clicked, because that click does
            // not return until the file dialog is closed.
            onModal(QStringLiteral("Etc_FileForm"), [&](QWidget* form) {
                auto* files = qobject_cast<Etc_FileForm*>(form);
                files->Filename()->setText(first);
                click(files, "OKCmd");
            });
            BoxRecorder boxes;
            click(dialog, "AddCommand");
            EXPECT_TRUE(boxes.boxes.empty());
        }
        EXPECT_EQ(dialog->list()->count(), 1);
        // Blanks around a path are ignored in the comparison, so this is the first file again and
        // false is returned.
        EXPECT_FALSE(dialog->addPath(QStringLiteral("  ") + first + QStringLiteral(" ")));
        EXPECT_TRUE(dialog->addPath(second));
        click(dialog, "OKCommand");
    });
    EXPECT_EQ(objectsOf(part), (QStringList{first, second}));
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
        ASSERT_EQ(dialog->list()->count(), 2);
        EXPECT_EQ(dialog->list()->item(0)->text(), first);
        // Row 0 is deleted twice: after the first round the second file has moved up to it, and
        // the count goes 2, 1, 0.
        for (int i = 0; i < 2; ++i) {
            dialog->list()->setCurrentRow(0);
            dialog->list()->item(0)->setSelected(true);
            click(dialog, "DelCommand");
        }
        EXPECT_EQ(dialog->list()->count(), 0);
        // Unlike the empty list at the start, this part already has stored objects, so OK has to
        // clear them.
        click(dialog, "OKCommand");
    });
    EXPECT_TRUE(objectsOf(part).isEmpty());
}

TEST_F(LinkedFilesTest, CheckOpensThroughTheSafeOpener) {
    const int32_t part = boxPart({0, 0, 0}, {10, 10, 10});
    const QString document = tempPath("report.txt");
    writeFile(document, "report\n");
    // A registered program gets the full path as one argument, blanks and quotes and all.
    const QString odd = tempPath("my \"odd\" file.dat");
    writeFile(odd, "data\n");
    const QString registered = tempPath("registered");
    writeFile(registered, recorderScript(record_), true);
    // The program is quoted and followed by two arguments of its own. With the file added at the
    // end the recorder gets three: --page, 2 and the whole path.
    writeUserText(QStringLiteral("RunObject"), ".dat",
                  QStringLiteral("\"") + registered + QStringLiteral("\" --page 2"));
    // A program among the linked files, and an ".exe" that is only a document.
    const QString marker = tempPath("ran");
    const QString program = tempPath("setup.exe");
    // The file really is executable, and the marker file appears only if it is run.
    writeFile(program, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n", true);
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
        for (const QString& path : {document, odd, program})
            dialog->addPath(path);
        click(dialog, "OKCommand");
    });
    struct Case {
        const char* what;
        QString entry;
        std::vector<int32_t> answers;
        QStringList recorded; // the lines the recorder writes
        QString message;      // the box shown, when one is
    };
    const QString failed =
        QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                       "環境設定のアプリケーションとの関連付けを確認してください。");
    const Case cases[] = {
        {"a document opens with the desktop's default application", document, {}, {document}, {}},
        {"a registered program gets the path as its last argument",
         odd,
         {},
         {QStringLiteral("--page"), QStringLiteral("2"), odd},
         {}},
        {"a program answered No starts nothing",
         program,
         {QV_IDNO},
         {},
         QStringLiteral("次のプログラムを実行しますか？\n") + program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder appends, so lines from the case before would count towards this one.
        QFile::remove(record_);
        withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
            BoxRecorder boxes(c.answers);
            check(dialog, c.entry);
            if (!c.recorded.isEmpty()) {
                // The program runs detached, so the test polls until there are at least as many
                // line ends as expected, three for the .dat file. The exact comparison afterwards
                // catches wrong or additional lines.
                EXPECT_TRUE(waitUntil(
                    [&] { return fileText(record_).count(u'\n') >= c.recorded.size(); }, 15000))
                    << fileText(record_).toStdString();
                EXPECT_EQ(fileText(record_), c.recorded.join(u'\n') + u'\n');
            }
            if (c.message.isEmpty()) {
                EXPECT_TRUE(boxes.boxes.empty());
            } else {
                ASSERT_EQ(boxes.boxes.size(), 1u);
                EXPECT_EQ(boxes.boxes[0].text, c.message);
                EXPECT_EQ(boxes.boxes[0].style & QV_MB_DEFBUTTON2, QV_MB_DEFBUTTON2);
            }
        });
    }
    // That nothing starts cannot be waited for, so a program started by mistake gets a moment to
    // leave its marker.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker));
    // An extension deleted from the table opens nothing, not even the desktop's application.
    writeUserText(QStringLiteral("RunObject"), ".txt", QString());
    QFile::remove(record_);
    withDialog(part, [&](Run_ObjectRelSetFormDialog* dialog) {
        BoxRecorder boxes;
        // The same document opened with the stub viewer in the first case, so the empty entry is
        // what stops it now.
        check(dialog, document);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, failed);
    });
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(record_));
}

TEST_F(LinkedFilesTest, TheTableMergesRunObjectWithTheDesktopAndWritesOnlyWhatChanged) {
    // The field code goes together with the blank before it, while the quotes stay because the
    // path needs them.
    EXPECT_EQ(desktopExecProgram(QStringLiteral("\"/opt/web pad/bin\" --new %U")),
              QStringLiteral("\"/opt/web pad/bin\" --new"));
    // A doubled percent sign stands for one literal sign and must survive the removal of %f.
    EXPECT_EQ(desktopExecProgram(QStringLiteral("app --rate=100%% %f")),
              QStringLiteral("app --rate=100%"));
    const QString web = QStringLiteral("\"/opt/web pad/bin\" --new");
    // Own entries: one the desktop does not know, one that hides an extension.
    writeUserText(QStringLiteral("RunObject"), ".abc", QStringLiteral("/bin/abc-viewer"));
    writeUserText(QStringLiteral("RunObject"), ".asc", QString());
    // Taken after the own entries are written, so the expected result at the end is this state
    // plus the rows the test touches.
    const std::map<QString, QString> before = runObjectValues();

    bool ran = false;
    onModal(QStringLiteral("Run_EnvSetForm"), [&](QWidget* widget) {
        ran = true;
        auto* table = qobject_cast<Run_EnvSetFormDialog*>(widget);
        ASSERT_NE(table, nullptr);
        QStringList rows;
        for (int i = 0; i < table->envList()->count(); ++i)
            rows << table->envList()->item(i)->text();
        EXPECT_TRUE(rows.contains(appTableRow(QStringLiteral(".txt"), stub_)));
        EXPECT_TRUE(rows.contains(appTableRow(QStringLiteral(".htm"), web)));
        EXPECT_TRUE(rows.contains(appTableRow(QStringLiteral(".abc"), "/bin/abc-viewer")));
        for (const QString& row : rows)
            EXPECT_FALSE(row.startsWith(QStringLiteral(".asc"))) << row.toStdString();
        // TmpList runs parallel to the rows. "2" marks a row added or changed in the dialog, so
        // none may carry it yet.
        EXPECT_EQ(table->TmpList.size(), rows.size());
        EXPECT_FALSE(table->TmpList.contains(QStringLiteral("2")));

        // "削除" writes an empty program at once.
        const int txt = int(rows.indexOf(appTableRow(QStringLiteral(".txt"), stub_)));
        table->envList()->setCurrentRow(txt);
        table->envList()->item(txt)->setSelected(true);
        click(table, "DelCommand");
        bool present = false;
        // The text alone would be empty for a missing value too; the flag shows that an empty one
        // was stored.
        EXPECT_EQ(readString(1, "RunObject", ".txt", &present), QString());
        EXPECT_TRUE(present);
        EXPECT_EQ(table->envList()->count(), rows.size() - 1);

        // "追加": the desktop's applications listed, "html" stored as ".htm" with the chosen one.
        struct Add {
            QString typed;
            QString entry; // the application chosen ("(なし)" for none)
            QString row;
        };
        const Add adds[] = {
            {QStringLiteral("html"), QStringLiteral("Stub Viewer"),
             appTableRow(QStringLiteral(".htm"), stub_)},
            {QStringLiteral("zz"), QStringLiteral("(なし)"),
             appTableRow(QStringLiteral(".zz"), {})},
        };
        for (const Add& a : adds) {
            SCOPED_TRACE(a.typed.toStdString());
            onModal(QStringLiteral("Run_ApliRelSetForm"), [&](QWidget* w) {
                auto* apli = qobject_cast<Run_ApliRelSetFormDialog*>(w);
                ASSERT_NE(apli, nullptr);
                QStringList entries;
                for (int i = 0; i < apli->ApliList()->count(); ++i)
                    entries << apli->ApliList()->item(i)->text();
                // "(なし)" comes first, then each application with its program in brackets. The
                // hidden entry "Gone" must not appear.
                EXPECT_EQ(entries, (QStringList{QStringLiteral("(なし)   "),
                                                QStringLiteral("Stub Viewer   (") + stub_ + u')',
                                                QStringLiteral("Web Pad   (") + web + u')'}));
                EXPECT_FALSE(child<QPushButton>(apli, "OKCommand")->isEnabled());
                type(apli->ExtText(), a.typed);
                EXPECT_TRUE(child<QPushButton>(apli, "OKCommand")->isEnabled());
                // Matched by the beginning, since a row carries blanks and the program after the
                // name.
                for (int i = 0; i < entries.size(); ++i)
                    if (entries[i].startsWith(a.entry))
                        apli->ApliList()->setCurrentRow(i);
                click(apli, "OKCommand");
            });
            click(table, "AddCommand");
            QStringList now;
            for (int i = 0; i < table->envList()->count(); ++i)
                now << table->envList()->item(i)->text();
            // The row is looked up by its full text, so the test does not depend on where the
            // dialog inserts it; the same index then applies to TmpList.
            const int at = int(now.indexOf(a.row));
            ASSERT_GE(at, 0);
            EXPECT_EQ(table->TmpList[at], QStringLiteral("2"));
        }
        // "変更" on a row whose program is an application entry selects that entry.
        QStringList now;
        for (int i = 0; i < table->envList()->count(); ++i)
            now << table->envList()->item(i)->text();
        const int changed = int(now.indexOf(appTableRow(QStringLiteral(".htm"), stub_)));
        ASSERT_GE(changed, 0);
        bool shown = false;
        onModal(QStringLiteral("Run_ApliRelSetForm"), [&](QWidget* w) {
            shown = true;
            auto* apli = qobject_cast<Run_ApliRelSetFormDialog*>(w);
            EXPECT_EQ(apli->ExtText()->text(), QStringLiteral(".htm"));
            // Row 0 is "(なし)", so the stub viewer is row 1 and Web Pad row 2.
            EXPECT_EQ(apli->ApliList()->currentRow(), 1);
            EXPECT_EQ(apli->TmpLabel()->text(), stub_);
            EXPECT_EQ(apli->ApliNameText()->text(), QStringLiteral("Stub Viewer"));
            click(apli, "CancelCommand");
        });
        table->envList()->setCurrentRow(changed);
        table->envList()->item(changed)->setSelected(true);
        click(table, "ChangeCommand");
        EXPECT_TRUE(shown);
        EXPECT_EQ(table->envList()->item(changed)->text(),
                  appTableRow(QStringLiteral(".htm"), stub_));
        click(table, "EndCommand");
    });
    window_->menuClick(QStringLiteral("ObjectRelEnvMenu"));
    EXPECT_TRUE(ran);
    // Only the deleted and the added or changed rows reached RunObject.
    std::map<QString, QString> expected = before;
    // The deleted .txt and the .zz without application both end as empty programs, and .htm now
    // names the stub. Since whole maps are compared, a desktop row written without having been
    // changed would fail here.
    expected[QStringLiteral(".txt")] = QString();
    expected[QStringLiteral(".htm")] = stub_;
    expected[QStringLiteral(".zz")] = QString();
    EXPECT_EQ(runObjectValues(), expected);
    // The extension rule of the application dialog's OK.
    EXPECT_EQ(appTableExtension(QStringLiteral("txt")), QStringLiteral(".txt"));
    EXPECT_EQ(appTableExtension(QStringLiteral("html")), QStringLiteral(".htm"));
    // The program is read back out of the row's text without the blanks around it, so " v  " comes
    // back as "v".
    EXPECT_EQ(appTableRowProgram(appTableRow(QStringLiteral(".jpeg"), QStringLiteral(" v  "))),
              QStringLiteral("v"));
}
