/*
 * Exercises the registry calls end to end against real files: values are set through handles, and
 * then the .reg text, a second reading of it or another process shows whether they arrived. The
 * fixture points QV_REGISTRY_DIR at a fresh temporary folder, so both roots live there, and it can
 * swap in a copy of the user file to force a reading from text. Forked children stand for other
 * programs that share the files, and also confine the machine root's write mode, which is process
 * state, to one process. Other cases feed damaged or oddly encoded text to the parser, check the
 * rights of handles, and make files that cannot be written.
 */
#include "registry/regfile.h"
#include "registry/registry.h"
#include "text/cp932.h"

#include "qvtest.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qvreg;
using qvtext::sj;

namespace {

// Runs body in a forked child and gives back its return value as the exit status, or -1 when the
// fork or wait failed or the child died abnormally. Only the low eight bits of an exit status
// survive, so bodies return small codes, 0 for success. The child starts with a copy of the
// parent's open handles and cached trees, but what it changes in memory never reaches the parent.
template <typename Body> int inChild(Body body) {
    const pid_t pid = fork();
    // _exit and not return: the child must not run on into the rest of the test, nor run
    // destructors or exit handlers over its copy of the fixture and the test framework.
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Needs the source tree at run time, because the path is built from __FILE__. The caller checks
// that the text is not empty before it relies on it.
std::string machineTemplate() {
    // The template beside the build files of the data folder, found from this source file.
    const fs::path source = fs::path(__FILE__).parent_path() / "../../../data/machine.reg.in";
    return qvtest::readText(source.string());
}

// What CMake does to a path that goes into a .reg string.
std::string regEscaped(std::string s) {
    // Puts a backslash before each backslash and double quote, so a"b\c becomes a\"b\\c. Other
    // characters pass unchanged.
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Replaces every occurrence of from, which must not be empty: an empty string is found at every
// position and the loop would not end. The search goes on behind the inserted text, so a
// replacement that contains from is not replaced again.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// The case used here is the case the keys are first made with, so it is also what the checks on
// the file's text expect to find.
const std::string product = "SoftWare\\Pellinor\\Tolvane PRO";

// Gives each test its own empty folder as the home of both roots. Since every path is taken from
// the environment at the time of a call, changing the variable in the middle of a test moves the
// roots at once.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { useFolder(dir_.path()); }

    void useFolder(const std::string& folder) {
        // The old override is destroyed before the next is made, so its destructor cannot undo the
        // new setting.
        env_.reset();
        env_.emplace("QV_REGISTRY_DIR", folder.c_str());
    }

    std::string userFile() const { return dir_.file("user.reg"); }

    // Makes or opens a key and reports a failure together with the path. It uses EXPECT because a
    // function that returns a value cannot use ASSERT; after a failure the caller holds 0, which
    // later calls refuse with INVALID_HANDLE. The caller closes the key.
    Key create(const std::string& path, Key root = HKEY_CURRENT_USER,
               uint32_t access = KEY_ALL_ACCESS) {
        Key key = 0;
        EXPECT_EQ(createKey(root, path, access, &key), SUCCESS) << path;
        return key;
    }

    // A fresh reading of the file as another program would make it: the file copied into a
    // folder this process has not read before.
    void switchToCopy() {
        // The user file must already exist, so at least one write has to come before this call.
        fs::create_directories(copy_.path());
        fs::copy_file(userFile(), copy_.file("user.reg"), fs::copy_options::overwrite_existing);
        // RootFile::current() reloads when the path differs from the cached one. Without the new
        // path, a check could be answered from the tree that the writes left in memory and would
        // say nothing about the text.
        useFolder(copy_.path());
    }

    // Members are destroyed in reverse order, so the environment override in env_ ends first and
    // the variable no longer names these folders when they go.
    qvtest::TempDir dir_;
    qvtest::TempDir copy_;
    std::optional<qvtest::ScopedEnv> env_;
};

} // namespace

// Sends each type through the text form and back, with sizes given both with and without the
// terminator of a text.
TEST_F(Registry, AllThreeTypesGoThroughTheFile) {
    const Key key = create(product + "\\Settings");
    // The factor 7 shares no divisor with 256, so the first 256 of the 300 bytes take every byte
    // value once. At i = 37 the product 259 wraps to 3.
    std::vector<uint8_t> blob(300);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = uint8_t(i * 7);
    const std::string longText(1000, 'x');
    const uint32_t ten = 10;
    // The text is ten bytes long, C:\dir "q", so the size leaves out the terminating zero. The
    // text named Long below is passed with its terminator counted; both must read back without an
    // extra or a missing character.
    ASSERT_EQ(setValue(key, "Name", REG_SZ, "C:\\dir \"q\"", 10), SUCCESS);
    ASSERT_EQ(setValue(key, "Count", REG_DWORD, &ten, 4), SUCCESS);
    ASSERT_EQ(setValue(key, "Bytes", REG_BINARY, "\x01\x02", 2), SUCCESS);
    ASSERT_EQ(setValue(key, "Blob", REG_BINARY, blob.data(), uint32_t(blob.size())), SUCCESS);
    ASSERT_EQ(setValue(key, "Long", REG_SZ, longText.c_str(), uint32_t(longText.size() + 1)),
              SUCCESS);
    ASSERT_EQ(setValue(key, "", REG_SZ, "default", 7), SUCCESS);
    // Null data is accepted because the size is 0; with a size above 0 it is refused, as the next
    // test shows.
    ASSERT_EQ(setValue(key, "Empty", REG_BINARY, nullptr, 0), SUCCESS);
    closeKey(key);

    const std::string text = qvtest::readText(userFile());
    // A backward search that starts at position 0 can match only there, so this tests that the
    // file begins with the header and an empty line.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\Settings]\n"),
              std::string::npos);
    // Without the C++ escapes the line in the file reads "Name"="C:\\dir \"q\"": the backslash and
    // both quotes of the value are escaped.
    EXPECT_NE(text.find("\"Name\"=\"C:\\\\dir \\\"q\\\"\"\n"), std::string::npos);
    // A dword is written as eight hex digits, so 10 becomes 0000000a.
    EXPECT_NE(text.find("\"Count\"=dword:0000000a\n"), std::string::npos);
    EXPECT_NE(text.find("\"Bytes\"=hex:01,02\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Empty\"=hex:\n"), std::string::npos);

    switchToCopy();
    Key again = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Settings", KEY_READ, &again), SUCCESS);
    std::string s;
    EXPECT_EQ(getString(again, "Name", &s), SUCCESS);
    EXPECT_EQ(s, "C:\\dir \"q\"");
    EXPECT_EQ(getString(again, "Long", &s), SUCCESS);
    EXPECT_EQ(s, longText);
    EXPECT_EQ(getString(again, "", &s), SUCCESS);
    EXPECT_EQ(s, "default");
    uint32_t n = 0;
    EXPECT_EQ(getDword(again, "Count", &n), SUCCESS);
    EXPECT_EQ(n, 10u);
    std::string ignored;
    // The value exists, so the answer is about its type and not FILE_NOT_FOUND.
    EXPECT_EQ(getString(again, "Count", &ignored), UNSUPPORTED_TYPE);
    EXPECT_EQ(getDword(again, "Name", &n), UNSUPPORTED_TYPE);

    uint32_t type = 0;
    std::vector<uint8_t> read(400);
    // Size goes in as the capacity, 400, and comes back as the length of the value, 300. The
    // vector is cut to that length before the comparison.
    uint32_t size = uint32_t(read.size());
    ASSERT_EQ(queryValue(again, "Blob", &type, read.data(), &size), SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    read.resize(size);
    EXPECT_EQ(read, blob);
    size = 0;
    EXPECT_EQ(queryValue(again, "Empty", &type, nullptr, &size), SUCCESS);
    EXPECT_EQ(size, 0u);
    closeKey(again);
}

// Covers the size protocol of queryValue, then the answers for names that do not exist and for
// arguments that setValue refuses.
TEST_F(Registry, QueryGivesSizesAndMoreData) {
    const Key key = create(product);
    ASSERT_EQ(setValue(key, "Text", REG_SZ, "abcdef", 6), SUCCESS); // no terminator given
    uint32_t type = 0;
    uint32_t size = 0;
    EXPECT_EQ(queryValue(key, "Text", &type, nullptr, &size), SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u); // with the terminating zero

    // Four bytes cannot hold the seven that are needed, so the call reports MORE_DATA and replaces
    // the 4 in size with 7. A caller can then allocate and ask again; size has to be set anew
    // before each call, since the last one overwrote it.
    char small[4] = {};
    size = sizeof small;
    EXPECT_EQ(queryValue(key, "Text", &type, small, &size), MORE_DATA);
    EXPECT_EQ(size, 7u);
    char exact[7];
    size = sizeof exact;
    EXPECT_EQ(queryValue(key, "Text", &type, exact, &size), SUCCESS);
    EXPECT_STREQ(exact, "abcdef");

    // With no outputs at all the call only tells whether the value exists. A buffer without a size
    // is refused, because its capacity would be unknown.
    EXPECT_EQ(queryValue(key, "Text", nullptr, nullptr, nullptr), SUCCESS);
    EXPECT_EQ(queryValue(key, "Text", &type, exact, nullptr), INVALID_PARAMETER);
    EXPECT_EQ(queryValue(key, "Missing", &type, nullptr, &size), FILE_NOT_FOUND);
    EXPECT_EQ(queryValue(key, "", &type, nullptr, &size), FILE_NOT_FOUND); // no default value
    EXPECT_EQ(deleteValue(key, "Missing"), FILE_NOT_FOUND);
    EXPECT_EQ(deleteValue(key, "Text"), SUCCESS);
    EXPECT_EQ(queryValue(key, "Text", &type, nullptr, &size), FILE_NOT_FOUND);
    // A size of 3 promises bytes that a null pointer cannot give.
    EXPECT_EQ(setValue(key, "Bad", REG_BINARY, nullptr, 3), INVALID_PARAMETER);
    EXPECT_EQ(setValue(key, "Line\nbreak", REG_SZ, "x", 1), INVALID_PARAMETER);
    closeKey(key);
}

// Looks up keys and values in other cases than they were made with, and checks that the first
// spelling stays.
TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
    const Key key = create(product + "\\MixedCase");
    closeKey(key);
    Key same = 0;
    uint32_t disposition = 0;
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "software\\PELLINOR\\tolvane pro\\MIXEDCASE",
                        KEY_ALL_ACCESS, &same, &disposition),
              SUCCESS);
    EXPECT_EQ(disposition, OPENED_EXISTING_KEY);
    const uint32_t one = 1, two = 2;
    ASSERT_EQ(setValue(same, "WindowLeft", REG_DWORD, &one, 4), SUCCESS);
    // Writing under another case changes the data to 2 but keeps the name WindowLeft. The
    // enumeration below must find one value and nothing at index 1.
    ASSERT_EQ(setValue(same, "WINDOWLEFT", REG_DWORD, &two, 4), SUCCESS); // the same value
    std::string name;
    EXPECT_EQ(enumValue(same, 0, &name, nullptr, nullptr), SUCCESS);
    EXPECT_EQ(name, "WindowLeft");
    EXPECT_EQ(enumValue(same, 1, &name, nullptr, nullptr), NO_MORE_ITEMS);
    uint32_t v = 0;
    EXPECT_EQ(getDword(same, "windowleft", &v), SUCCESS);
    EXPECT_EQ(v, 2u);

    Key parent = 0;
    // This handle stays open while two more keys are made below it. The later enumeration through
    // it has to see them.
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "SOFTWARE\\pellinor\\TOLVANE PRO", KEY_READ, &parent),
              SUCCESS);
    EXPECT_EQ(enumKey(parent, 0, &name), SUCCESS);
    EXPECT_EQ(name, "MixedCase");

    // Only ASCII letters fold: "ア" (83 41) and "ャ" (83 61) are two keys.
    closeKey(create(product + "\\" + sj("ア")));
    closeKey(create(product + "\\" + sj("ャ")));
    // MixedCase keeps index 0 and the new keys follow it. Their second bytes, 41 and 61, are the
    // codes of A and a, so a comparison that folded bytes without regard to two-byte characters
    // would have opened the first key again, and index 2 would be missing.
    EXPECT_EQ(enumKey(parent, 1, &name), SUCCESS);
    EXPECT_EQ(name, sj("ア"));
    EXPECT_EQ(enumKey(parent, 2, &name), SUCCESS);
    EXPECT_EQ(name, sj("ャ"));
    closeKey(parent);
    closeKey(same);
}

// The names are neither in rising nor in falling order, so a sorted container behind the
// enumeration would show up.
TEST_F(Registry, EnumeratesInCreationOrder) {
    const Key key = create(product + "\\Order");
    for (const char* sub : {"Zeta", "Alpha", "Mid"})
        closeKey(create(product + "\\Order\\" + sub));
    const uint32_t d = 0;
    for (const char* value : {"z", "a", "m"})
        ASSERT_EQ(setValue(key, value, REG_DWORD, &d, 4), SUCCESS);
    closeKey(key);

    // The first pass reads the file the keys were written to, the second a copy at a new path,
    // where the order can come only from the text.
    for (int pass = 0; pass < 2; ++pass) {
        Key k = 0;
        ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Order", KEY_READ, &k), SUCCESS);
        std::vector<std::string> keys, values;
        std::string name;
        for (uint32_t i = 0; enumKey(k, i, &name) == SUCCESS; ++i)
            keys.push_back(name);
        uint32_t type = 0;
        std::vector<uint8_t> data;
        for (uint32_t i = 0; enumValue(k, i, &name, &type, &data) == SUCCESS; ++i)
            values.push_back(name);
        EXPECT_EQ(keys, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
        EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));
        // Three entries hold the indexes 0 to 2, so 3 is the first position past the end.
        EXPECT_EQ(enumKey(k, 3, &name), NO_MORE_ITEMS);
        EXPECT_EQ(enumValue(k, 3, &name, &type, &data), NO_MORE_ITEMS);
        closeKey(k);
        if (pass == 0)
            switchToCopy(); // the order survives the file
    }
}

// Deletes a key that has two levels below it while a handle to the lowest is still open, and
// checks that its neighbour stays.
TEST_F(Registry, DeletesKeysWithEverythingBelow) {
    const Key deep = create(product + "\\Gone\\Below\\Deeper");
    const uint32_t d = 5;
    ASSERT_EQ(setValue(deep, "v", REG_DWORD, &d, 4), SUCCESS);
    closeKey(create(product + "\\Kept"));

    // The path is given in lower case on purpose: deletion finds names as opening does. The whole
    // branch down to Deeper goes with it.
    EXPECT_EQ(deleteKey(HKEY_CURRENT_USER, product + "\\gone"), SUCCESS);
    Key k = 0;
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Gone", KEY_READ, &k), FILE_NOT_FOUND);
    // A failed open leaves no usable handle behind: the result is 0, which is no key.
    EXPECT_EQ(k, 0u);
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Kept", KEY_READ, &k), SUCCESS);
    closeKey(k);
    EXPECT_EQ(qvtest::readText(userFile()).find("Gone"), std::string::npos);

    // A handle whose key went away reports so instead of writing into nowhere.
    uint32_t size = 0;
    // The handle itself is still in the table, so the answer is KEY_DELETED and not
    // INVALID_HANDLE. Reading, writing and making a sub-key all have to notice it.
    EXPECT_EQ(queryValue(deep, "v", nullptr, nullptr, &size), KEY_DELETED);
    EXPECT_EQ(setValue(deep, "v", REG_DWORD, &d, 4), KEY_DELETED);
    EXPECT_EQ(createKey(deep, "x", KEY_ALL_ACCESS, &k), KEY_DELETED);
    closeKey(deep);

    EXPECT_EQ(deleteKey(HKEY_CURRENT_USER, product + "\\Gone"), FILE_NOT_FOUND);
    // An empty path means the parent itself, here the root, and a root cannot be deleted.
    EXPECT_EQ(deleteKey(HKEY_CURRENT_USER, ""), ACCESS_DENIED);

    // An empty sub-key deletes the handle's own key.
    const Key own = create(product + "\\Own");
    EXPECT_EQ(deleteKey(own, ""), SUCCESS);
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Own", KEY_READ, &k), FILE_NOT_FOUND);
    closeKey(own);
}

// Fills in the machine root's template as the build does, reads it through the registry calls, and
// then tries each kind of write without the write mode.
TEST_F(Registry, StagedMachineRootParsesAndIsReadOnly) {
    // A space, quotes and a backslash in the folder name put the escaping to the test. In the file
    // the name stands as /opt/vendra \"stage\"\\share/quorvel and must read back as given here.
    const std::string folder = "/opt/vendra \"stage\"\\share/quorvel";
    const std::string text =
        replaced(machineTemplate(), "@QV_REG_PROGRAM_DIR@", regEscaped(folder));
    ASSERT_FALSE(text.empty());
    qvtest::writeText(dir_.file("machine.reg"), text);

    for (const char* company : {"Pellinor\\Tolvane PRO", "Ostrada\\Marlowen PRO"}) {
        Key k = 0;
        ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, std::string("SoftWare\\") + company + "\\Directories",
                          KEY_READ, &k),
                  SUCCESS);
        std::string dir;
        EXPECT_EQ(getString(k, "ProgramDir", &dir), SUCCESS);
        EXPECT_EQ(dir, folder);
        closeKey(k);
    }
    // Starts at -1 so that the 0 expected below must have been set by the parser.
    int skipped = -1;
    parseRegFile(text, "HKEY_LOCAL_MACHINE", &skipped);
    EXPECT_EQ(skipped, 0);

    // The staged tree's own file, when this build has staged one.
    const std::string staged = qvtest::stageDir() + "/etc/vendra/machine.reg";
    // Runs only when there is a staged tree. The folder written there depends on the build, so
    // only the presence of ProgramDir is checked, not its text.
    if (!qvtest::stageDir().empty() && fs::exists(staged)) {
        const RegNode root = parseRegFile(qvtest::readText(staged), "HKEY_LOCAL_MACHINE", &skipped);
        EXPECT_EQ(skipped, 0);
        const RegNode* dirs =
            findNode(root, {"SoftWare", "Pellinor", "Tolvane PRO", "Directories"});
        ASSERT_NE(dirs, nullptr);
        ASSERT_NE(dirs->value("ProgramDir"), nullptr);
    }

    const uint32_t d = 1;
    Key k = 0;
    // Asking for full access succeeds even though the root is read-only. The refusal comes with
    // each write, not with the opening.
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, product + "\\Directories", KEY_ALL_ACCESS, &k), SUCCESS);
    EXPECT_EQ(setValue(k, "ProgramDir", REG_DWORD, &d, 4), ACCESS_DENIED);
    EXPECT_EQ(deleteValue(k, "ProgramDir"), ACCESS_DENIED);
    Key sub = 0;
    EXPECT_EQ(createKey(k, "New", KEY_ALL_ACCESS, &sub), ACCESS_DENIED);
    EXPECT_EQ(sub, 0u);
    EXPECT_EQ(deleteKey(HKEY_LOCAL_MACHINE, product + "\\Directories"), ACCESS_DENIED);
    closeKey(k);
    // Opening what is there through createKey works, and stays read-only.
    uint32_t disposition = 0;
    ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, product + "\\Directories", KEY_READ, &k, &disposition),
              SUCCESS);
    EXPECT_EQ(disposition, OPENED_EXISTING_KEY);
    EXPECT_EQ(setValue(k, "x", REG_DWORD, &d, 4), ACCESS_DENIED);
    closeKey(k);
    // The file is unchanged, and no lock file exists either. RootFile::update() creates the lock
    // before it reads, so its absence shows that the writes were refused before they got that far.
    EXPECT_EQ(qvtest::readText(dir_.file("machine.reg")), text);
    EXPECT_FALSE(fs::exists(dir_.file("machine.reg.lock")));
}

// Only a process that switches the write mode on changes the machine root; a handle opened
// before keeps its read-only rights, and the other root is unaffected.
TEST_F(Registry, MachineRootWritesInTheWriteModeOnly) {
    qvtest::writeText(dir_.file("machine.reg"),
                      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + regEscaped(product) + "]\n");
    Key before = 0;
    // Opened before the child writes and held across the change.
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, product, KEY_READ, &before), SUCCESS);
    // The write mode is switched on in a child so that it ends with that process; in this one it
    // would stay on for what follows. Each step that can fail returns its own code, which tells
    // which one it was.
    const int code = inChild([&] {
        setMachineRootWritable(true);
        Key wizard = 0;
        uint32_t disposition = 0;
        if (createKey(HKEY_LOCAL_MACHINE, product + "\\WIZARD\\10000", KEY_ALL_ACCESS, &wizard,
                      &disposition) != SUCCESS ||
            disposition != CREATED_NEW_KEY)
            return 1;
        const uint32_t id = 10000;
        if (setValue(wizard, "WizardID", REG_DWORD, &id, 4) != SUCCESS)
            return 2;
        // The key is deleted while the handle wizard is still open, then made again under the same
        // path. The new handle must work on the new key.
        if (deleteKey(HKEY_LOCAL_MACHINE, product + "\\WIZARD\\10000") != SUCCESS)
            return 3;
        Key again = 0;
        // The result needs no check of its own: on failure the handle stays 0, and setValue below
        // then fails and gives code 4.
        createKey(HKEY_LOCAL_MACHINE, product + "\\WIZARD\\10000", KEY_ALL_ACCESS, &again);
        return setValue(again, "WizardID", REG_DWORD, &id, 4) == SUCCESS ? 0 : 4;
    });
    ASSERT_EQ(code, 0);
    // This process never switched the mode on: it reads the change, and may not write.
    Key k = 0;
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, product + "\\WIZARD\\10000", KEY_ALL_ACCESS, &k),
              SUCCESS);
    uint32_t id = 0;
    EXPECT_EQ(getDword(k, "WizardID", &id), SUCCESS);
    EXPECT_EQ(id, 10000u);
    EXPECT_EQ(setValue(k, "WizardID", REG_DWORD, &id, 4), ACCESS_DENIED);
    closeKey(k);
    closeKey(before);
    // No user.reg was made, so the child's writes went to the machine root's file alone.
    EXPECT_FALSE(fs::exists(dir_.file("user.reg")));

    // A machine root that cannot be written (here its lock cannot be taken, which holds for
    // every user) gives CANTWRITE and stays as it was.
    const std::string text = qvtest::readText(dir_.file("machine.reg"));
    // The child's writes left the lock file behind. A folder takes its place, and a folder cannot
    // be opened for writing, so FileLock is not held and update() returns CANTWRITE before it
    // reads or changes anything.
    fs::remove(dir_.file("machine.reg.lock"));
    fs::create_directory(dir_.file("machine.reg.lock"));
    const int denied = inChild([&] {
        setMachineRootWritable(true);
        Key w = 0;
        return createKey(HKEY_LOCAL_MACHINE, product + "\\Other", KEY_ALL_ACCESS, &w) == CANTWRITE
                   ? 0
                   : 1;
    });
    EXPECT_EQ(denied, 0);
    EXPECT_EQ(qvtest::readText(dir_.file("machine.reg")), text);
}

// Checks the rights kept with each handle: they bind the handle and not the key, so another handle
// to the same key may do more or less.
TEST_F(Registry, ReadHandlesRefuseWrites) {
    closeKey(create(product + "\\ReadOnly\\Child"));
    Key k = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\ReadOnly", KEY_READ, &k), SUCCESS);
    const uint32_t d = 1;
    Key sub = 0;
    EXPECT_EQ(setValue(k, "x", REG_DWORD, &d, 4), ACCESS_DENIED);
    EXPECT_EQ(deleteValue(k, "x"), ACCESS_DENIED);
    EXPECT_EQ(createKey(k, "New", KEY_ALL_ACCESS, &sub), ACCESS_DENIED);
    // KEY_READ holds none of the rights to write, and deleting a sub-key needs at least one.
    EXPECT_EQ(deleteKey(k, "Child"), ACCESS_DENIED);
    // An existing key below it opens, with the access asked for.
    ASSERT_EQ(createKey(k, "Child", KEY_ALL_ACCESS, &sub), SUCCESS);
    EXPECT_EQ(setValue(sub, "x", REG_DWORD, &d, 4), SUCCESS);
    closeKey(sub);
    closeKey(k);

    // KEY_WRITE is 0x20006, which has the bit for setting values (0x0002) but not the one for
    // listing sub-keys (0x0008). Enumeration is therefore refused while setValue works.
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\ReadOnly", KEY_WRITE, &k), SUCCESS);
    std::string name;
    EXPECT_EQ(enumKey(k, 0, &name), ACCESS_DENIED);
    EXPECT_EQ(setValue(k, "y", REG_DWORD, &d, 4), SUCCESS);
    closeKey(k);
}

TEST_F(Registry, HandlesAreSmallIdsOfATable) {
    const Key a = create(product + "\\A");
    const Key b = create(product + "\\B");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // Ids stay below 0x80000000, where the constants for the roots begin, so an opened key can
    // never be taken for a root.
    EXPECT_LT(a, HKEY_CLASSES_ROOT);
    EXPECT_EQ(closeKey(a), SUCCESS);
    // No key was opened since the first close, so the id still belongs to nothing and must be
    // refused, by a second close as by a query.
    EXPECT_EQ(closeKey(a), INVALID_HANDLE);
    uint32_t size = 0;
    EXPECT_EQ(queryValue(a, "x", nullptr, nullptr, &size), INVALID_HANDLE);
    EXPECT_EQ(setValue(0, "x", REG_SZ, "", 0), INVALID_HANDLE);
    EXPECT_EQ(closeKey(HKEY_CURRENT_USER), SUCCESS); // a root cannot be closed away
    EXPECT_EQ(closeKey(b), SUCCESS);
    Key k = 0;
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, "x", KEY_READ, nullptr), INVALID_PARAMETER);
    // An empty path opens a handle of its own to the root, with its own rights. It is closed like
    // any other.
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, "", KEY_READ, &k), SUCCESS); // the root itself
    EXPECT_NE(k, HKEY_CURRENT_USER);
    closeKey(k);
}

// The root is valid but empty: opening finds nothing, creating is denied, and the enumeration ends
// at once instead of failing with a handle error.
TEST_F(Registry, ClassesRootHoldsNothing) {
    Key k = 0;
    EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, ".qzm", KEY_READ, &k), FILE_NOT_FOUND);
    EXPECT_EQ(createKey(HKEY_CLASSES_ROOT, ".qzm", KEY_ALL_ACCESS, &k), ACCESS_DENIED);
    std::string name;
    EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0, &name), NO_MORE_ITEMS);
}

// Lets two processes change the same value in turn, each of them with an earlier state of the file
// in memory.
TEST_F(Registry, AnotherProcessSeesWritesAtOnce) {
    const Key key = create(product + "\\Shared");
    const uint32_t first = 1;
    ASSERT_EQ(setValue(key, "Value", REG_DWORD, &first, 4), SUCCESS);
    uint32_t v = 0;
    ASSERT_EQ(getDword(key, "Value", &v), SUCCESS); // this process has read the file

    EXPECT_EQ(inChild([&] {
                  Key k = 0;
                  // SUCCESS is 0, so any other result counts as true and leaves with code 1.
                  if (openKey(HKEY_CURRENT_USER, product + "\\Shared", KEY_ALL_ACCESS, &k))
                      return 1;
                  const uint32_t seven = 7;
                  return setValue(k, "Value", REG_DWORD, &seven, 4) == SUCCESS &&
                                 setValue(k, "FromChild", REG_SZ, "yes", 3) == SUCCESS
                             ? 0
                             : 2;
              }),
              0);
    // The same handle as before must now give the child's 7. The 1 read earlier is still in this
    // process's cache, so the answer is right only if the changed file is noticed.
    EXPECT_EQ(getDword(key, "Value", &v), SUCCESS);
    EXPECT_EQ(v, 7u);
    std::string s;
    EXPECT_EQ(getString(key, "FromChild", &s), SUCCESS);
    EXPECT_EQ(s, "yes");

    // And the other way round.
    const uint32_t nine = 9;
    ASSERT_EQ(setValue(key, "Value", REG_DWORD, &nine, 4), SUCCESS);
    // This child inherits both the handle and the cached tree, and must find the parent's last
    // write through them.
    EXPECT_EQ(inChild([&] {
                  uint32_t got = 0;
                  return getDword(key, "Value", &got) == SUCCESS && got == 9 ? 0 : 1;
              }),
              0);
    closeKey(key);
}

// Three processes add 40 values each to one key. If a writer changed the tree it had read before
// taking the lock, it would write back a file without the others' latest values; update() reads
// afresh under the lock, so all must be there at the end.
TEST_F(Registry, ProcessesWritingAtOnceLoseNothing) {
    closeKey(create(product + "\\Busy"));
    constexpr int perWriter = 40;
    // Returns an exit code: 1 when the key cannot be opened, 2 when a write fails. The prefix
    // keeps the names of the writers apart, a0 to a39 beside b0 to b39 and c0 to c39.
    auto writer = [&](const char* prefix) {
        Key k = 0;
        if (openKey(HKEY_CURRENT_USER, product + "\\Busy", KEY_ALL_ACCESS, &k))
            return 1;
        for (int i = 0; i < perWriter; ++i) {
            const uint32_t d = uint32_t(i);
            if (setValue(k, prefix + std::to_string(i), REG_DWORD, &d, 4) != SUCCESS)
                return 2;
        }
        return 0;
    };
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b", "c"}) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(writer(prefix));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Key k = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Busy", KEY_READ, &k), SUCCESS);
    std::string name;
    uint32_t count = 0;
    // Counts up to the first index that gives no value. Three times 40 makes 120; a smaller count
    // means that a write was lost.
    while (enumValue(k, count, &name, nullptr, nullptr) == SUCCESS)
        ++count;
    EXPECT_EQ(count, 3u * perWriter);
    closeKey(k);
}

TEST_F(Registry, WritesReplaceTheFileWhole) {
    const Key key = create(product + "\\Atomic");
    // A long value makes the file large enough for a partly written state to be met by the reader
    // below, and its length shows whether the text was cut.
    const std::string big(20000, 'q');
    ASSERT_EQ(setValue(key, "Big", REG_SZ, big.c_str(), uint32_t(big.size())), SUCCESS);
    // A second name of the file as it is now keeps its old text: the file is replaced, not
    // rewritten in place.
    const std::string oldName = dir_.file("old.reg");
    ASSERT_EQ(link(userFile().c_str(), oldName.c_str()), 0);
    const std::string oldText = qvtest::readText(oldName);

    // A reader in another process only ever meets a whole file while values keep changing.
    int ready[2];
    // The pipe holds the reader back until the child is running, so that the readings can overlap
    // with its writes.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        (void)!write(ready[1], "x", 1);
        for (int i = 0; i < 60; ++i) {
            const uint32_t d = uint32_t(i);
            setValue(key, "Counter", REG_DWORD, &d, 4);
        }
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    int reads = 0;
    int status = 0;
    // waitpid gives 0 while the child runs. The second condition forces one reading even if the
    // child has already finished by the first look.
    while (waitpid(pid, &status, WNOHANG) == 0 || reads == 0) {
        const std::string text = qvtest::readText(userFile());
        int skipped = -1;
        const RegNode root = parseRegFile(text, "HKEY_CURRENT_USER", &skipped);
        // A file cut in the middle would show as a skipped line, a missing key or a shorter value.
        // The parsed data holds the text without a terminator, hence 20000 exactly.
        EXPECT_EQ(skipped, 0);
        const RegNode* node = findNode(root, {"SoftWare", "Pellinor", "Tolvane PRO", "Atomic"});
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->value("Big"), nullptr);
        EXPECT_EQ(node->value("Big")->data.size(), big.size());
        ++reads;
    }
    close(ready[0]);
    close(ready[1]);

    // The old name still reaches the old content while the user file has moved on, which rules out
    // writing in place.
    EXPECT_EQ(qvtest::readText(oldName), oldText);
    EXPECT_NE(qvtest::readText(userFile()), oldText);
    fs::remove(oldName);
    // With the test's own link removed, only the file and its lock may remain; a temporary file
    // left by a write would appear here. The names are sorted because a folder is listed in no
    // fixed order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.reg", "user.reg.lock"}));
    closeKey(key);
}

TEST_F(Registry, JapaneseNamesGoThroughTheUtf8File) {
    // "表" and "ソ" end in the byte 0x5C, which must not split the key path.
    const std::string path = product + "\\" + sj("表示設定") + "\\" + sj("ソフト");
    const Key key = create(path);
    // The value is six bytes in CP932, 83 5C 95 5C 5C 78: two characters of two bytes, a real
    // backslash and an x. Only the fifth byte is a backslash that needs an escape in the file.
    ASSERT_EQ(setValue(key, sj("表"), REG_SZ, sj("ソ表\\x").c_str(), 6), SUCCESS);
    const std::string odd = "\x80 bad\tbyte"; // not CP932, and a tab
    ASSERT_EQ(setValue(key, "Odd", REG_SZ, odd.c_str(), uint32_t(odd.size())), SUCCESS);
    closeKey(key);

    const std::string text = qvtest::readText(userFile());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\表示設定\\ソフト]"),
              std::string::npos);
    EXPECT_NE(text.find("\"表\"=\"ソ表\\\\x\""), std::string::npos);
    // A text that cannot stand as a quoted string is written as its bytes, with its type in
    // brackets: hex(1) is REG_SZ, and 80,20,62 are the stray byte, the space and the b. It reads
    // back as text, unchanged.
    EXPECT_NE(text.find("\"Odd\"=hex(1):80,20,62"), std::string::npos);

    switchToCopy();
    Key k = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, path, KEY_READ, &k), SUCCESS);
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(enumValue(k, 0, &name, &type, &data), SUCCESS);
    EXPECT_EQ(name, sj("表"));
    EXPECT_EQ(type, REG_SZ);
    // enumValue gives the six bytes and the terminating zero, seven in all.
    EXPECT_EQ(std::string(data.begin(), data.end()), sj("ソ表\\x") + '\0');
    std::string s;
    EXPECT_EQ(getString(k, "Odd", &s), SUCCESS);
    EXPECT_EQ(s, odd);
    closeKey(k);

    Key parent = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\" + sj("表示設定"), KEY_READ, &parent),
              SUCCESS);
    // The child's name comes back whole, so neither of the two path parts was split at a 5C byte.
    EXPECT_EQ(enumKey(parent, 0, &name), SUCCESS);
    EXPECT_EQ(name, sj("ソフト"));
    closeKey(parent);
}

TEST_F(Registry, CharactersWithTwoCodesFindTheirValue) {
    // "≒" is 81 E0 and also 87 90; the UTF-8 file keeps one of them.
    const Key key = create(product + "\\" + "\x87\x90");
    // ED 40 is another character with a second code, FA 5C. The data are the four bytes of the
    // number 1, lowest first.
    ASSERT_EQ(setValue(key, "\xED\x40", REG_DWORD, "\1\0\0\0", 4), SUCCESS);
    closeKey(key);
    switchToCopy();
    Key k = 0;
    // The lookup uses the codes the names were made with, although the tree now comes from UTF-8
    // text, which cannot tell two codes of one character apart. A plain comparison of bytes could
    // miss both the key and the value.
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\" + "\x87\x90", KEY_READ, &k), SUCCESS);
    uint32_t v = 0;
    EXPECT_EQ(getDword(k, "\xED\x40", &v), SUCCESS);
    EXPECT_EQ(v, 1u);
    closeKey(k);
}

// Mixes good lines with many kinds of damage, with CRLF line ends, and expects that one bad line
// costs no more than itself, or for a bad section line the values below it.
TEST_F(Registry, DamagedLinesAreSkippedAndTheRestKept) {
    qvtest::writeText(userFile(), "REGEDIT4\r\n"
                                  "\r\n"
                                  "\"before\"=\"no section yet\"\r\n"
                                  "[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO]\r\n"
                                  "\"Good1\"=\"one\"\r\n"
                                  "\"Bad1\"=dword:zz\r\n"
                                  "this line is garbage\r\n"
                                  "\"Bad2\"=\"unterminated\r\n"
                                  "\"Bad3\"=hex:0g,01\r\n"
                                  "\"Bad4\"=dword:123456789\r\n"
                                  "\"Good2\"=dword:00000002\r\n"
                                  "\"Wrapped\"=hex:01,02,\\\r\n"
                                  "  03,04\r\n"
                                  "\"Cut\"=hex:05,\\\r\n"
                                  "\"Good3\"=hex(2):41,00\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SoftWare\\Elsewhere]\r\n"
                                  "\"Foreign\"=\"skipped\"\r\n"
                                  "[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\Sub]\r\n"
                                  "@=\"default\"\r\n"
                                  "[broken section\r\n"
                                  "\"AfterBroken\"=\"skipped\"\r\n");
    int skipped = 0;
    parseRegFile(qvtest::readText(userFile()), "HKEY_CURRENT_USER", &skipped);
    // The eleven are before, Bad1, the garbage line, Bad2, Bad3, Bad4 with its nine digits, Cut,
    // the section of the other root with its value, and the broken section with its value. Cut
    // breaks off at a continuation, yet the line after it, Good3, is still read as a value of its
    // own.
    EXPECT_EQ(skipped, 11);

    Key k = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product, KEY_ALL_ACCESS, &k), SUCCESS);
    std::string s;
    EXPECT_EQ(getString(k, "Good1", &s), SUCCESS);
    EXPECT_EQ(s, "one");
    uint32_t v = 0;
    EXPECT_EQ(getDword(k, "Good2", &v), SUCCESS);
    EXPECT_EQ(v, 2u);
    uint32_t type = 0;
    uint8_t bytes[8];
    uint32_t size = sizeof bytes;
    EXPECT_EQ(queryValue(k, "Wrapped", &type, bytes, &size), SUCCESS);
    // The two lines of Wrapped join into one list, 01 to 04.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(bytes, "\1\2\3\4", 4), 0);
    EXPECT_EQ(queryValue(k, "Good3", &type, nullptr, &size), SUCCESS);
    // A type without a constant in the registry layer keeps its number and its bytes.
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(size, 2u);
    for (const char* bad : {"Bad1", "Bad2", "Bad3", "Bad4", "before", "Foreign"})
        EXPECT_EQ(queryValue(k, bad, &type, nullptr, &size), FILE_NOT_FOUND) << bad;

    // A write keeps everything that could be read.
    const uint32_t d = 3;
    ASSERT_EQ(setValue(k, "New", REG_DWORD, &d, 4), SUCCESS);
    closeKey(k);
    switchToCopy();
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Sub", KEY_READ, &k), SUCCESS);
    EXPECT_EQ(getString(k, "", &s), SUCCESS);
    EXPECT_EQ(s, "default");
    closeKey(k);
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product, KEY_READ, &k), SUCCESS);
    EXPECT_EQ(getString(k, "Good1", &s), SUCCESS);
    EXPECT_EQ(getDword(k, "New", &v), SUCCESS);
    closeKey(k);
}

// Stores 32 numbers of four bytes as one binary value. On a single line the 128 bytes would take
// 383 characters, two digits each and the commas between them.
TEST_F(Registry, LongByteListsAreWrappedAndReadBack) {
    const Key key = create(product + "\\Toolbar");
    std::vector<int32_t> layout(32);
    for (int i = 0; i < 32; ++i)
        layout[i] = i % 4 == 3 ? -1 : 100 + i;
    ASSERT_EQ(setValue(key, "True", REG_BINARY, layout.data(), 128), SUCCESS);
    closeKey(key);
    const std::string text = qvtest::readText(userFile());
    std::size_t longest = 0;
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
        // A last line without a newline is measured too: find then gives npos, which is cut to the
        // size of the text, and the loop ends.
        next = std::min(text.find('\n', at), text.size());
        longest = std::max(longest, next - at);
    }
    EXPECT_LE(longest, 80u);

    switchToCopy();
    Key k = 0;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, product + "\\Toolbar", KEY_READ, &k), SUCCESS);
    std::vector<int32_t> read(32);
    uint32_t type = 0, size = 128;
    ASSERT_EQ(queryValue(k, "True", &type, read.data(), &size), SUCCESS);
    EXPECT_EQ(read, layout);
    closeKey(k);
}

TEST_F(Registry, RootFilesFollowTheEnvironment) {
    EXPECT_EQ(userRootFile(), dir_.file("user.reg"));
    EXPECT_EQ(machineRootFile(), dir_.file("machine.reg"));

    // Ends the fixture's override and then removes the variable altogether, so that the default
    // paths apply even if it was set outside the test.
    env_.reset();
    qvtest::ScopedEnv noDir("QV_REGISTRY_DIR", nullptr);
    qvtest::TempDir config;
    {
        qvtest::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
        EXPECT_EQ(userRootFile(), config.path() + "/vendra/user.reg");
        const Key key = create(product);
        EXPECT_EQ(setValue(key, "x", REG_SZ, "1", 1), SUCCESS);
        closeKey(key);
        // The vendra folder did not exist before; update() makes the missing folders ahead of the
        // lock and the file.
        EXPECT_TRUE(fs::exists(config.path() + "/vendra/user.reg"));
    }
    qvtest::ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    qvtest::ScopedEnv home("HOME", config.path().c_str());
    EXPECT_EQ(userRootFile(), config.path() + "/.config/vendra/user.reg");

    char exe[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    const fs::path program(exe);
    // The root is looked for beside the folder that holds the running test program: for /b/tests/t
    // the path is /b/etc/vendra/machine.reg. realpath turns the link in /proc into the program's
    // real path first.
    EXPECT_EQ(machineRootFile(),
              (program.parent_path().parent_path() / "etc/vendra/machine.reg").string());
}

// A plain file stands where a parent folder would have to be, so making the folders fails whoever
// runs the test, and update() gives CANTWRITE before it tries the lock.
TEST_F(Registry, UnwritableRootGivesCantWrite) {
    qvtest::writeText(dir_.file("plain"), "x");
    useFolder(dir_.file("plain/registry")); // a folder that cannot be made
    const Key root = HKEY_CURRENT_USER;
    Key k = 0;
    EXPECT_EQ(createKey(root, product, KEY_ALL_ACCESS, &k), CANTWRITE);
    EXPECT_EQ(k, 0u);
    // A root constant works as a handle without being opened, and its writes report the same
    // failure.
    EXPECT_EQ(setValue(root, "x", REG_SZ, "1", 1), CANTWRITE);
}
