// libfennick.so loaded by name and called through its exported routines, as the settings
// utility calls it.
#include "fennickexports.h"

#include "qvtest.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using Str = char*;

// Loads the library once for all tests and gives each test an empty user root. The helpers wrap
// the exported routines so that tests can work with std::string, and they release the Basic
// strings they make for the arguments.
class Fennick : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test;
        // RTLD_LOCAL keeps the library's names out of the global scope, so the tests reach them
        // through dlsym.
        module = dlopen((qvtest::stageDir() + "/lib/libfennick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
    }
    void SetUp() override {
        // Without the file the user root starts empty, so no test sees values left by another.
        std::remove((qvtest::registryDir() + "/user.reg").c_str());
        // Product and root are state of the loaded library and outlast a test, so both are set
        // again: 7019 is Tolvane PRO, root 1 the user root.
        call<int32_t (*)(int32_t)>("Qvi_RegSetProductCode")(7019);
        call<int32_t (*)(int32_t)>("Qvi_RegSetDefaultRoot")(1);
    }
    // F is the full function pointer type and must match the routine's real signature, as dlsym
    // knows names but no types. EXPECT is used because a fatal ASSERT needs a function returning
    // void.
    template <typename F> static F call(const char* name) {
        auto f = reinterpret_cast<F>(dlsym(module, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // The caller owns the new string and must pass it to release.
    static Str text(const std::string& s) {
        return call<Str (*)(const char*, uint32_t)>("qvAllocBasicString")(s.data(),
                                                                          uint32_t(s.size()));
    }
    // Takes the length from the library, not from a terminating zero; a null string reads as "".
    static std::string bytes(Str s) {
        return s ? std::string(s, call<uint32_t (*)(Str)>("qvBasicStringLength")(s)) : "";
    }
    static void release(Str s) { call<void (*)(Str)>("qvFreeBasicString")(s); }
    // Gives 0 when the key cannot be opened; otherwise the caller closes the handle.
    static int32_t openKey(const std::string& name) {
        Str n = text(name);
        const int32_t key = call<int32_t (*)(Str*)>("Qvi_RegOpenKey")(&n);
        release(n);
        return key;
    }
    static std::string subKey() {
        // Must start as null, since the library frees whatever the target holds before storing the
        // new string.
        Str s = nullptr;
        call<int32_t (*)(Str*)>("Qvi_RegGetSubKey")(&s);
        const std::string out = bytes(s);
        release(s);
        return out;
    }
    static int32_t setString(int32_t key, const std::string& name, const std::string& value) {
        Str n = text(name), v = text(value);
        const int32_t r =
            call<int32_t (*)(int32_t, Str*, Str*)>("Qvi_RegSetValueString")(key, &n, &v);
        release(n);
        release(v);
        return r;
    }
    // A failed read leaves *value empty, whatever it held before.
    static int32_t getString(int32_t key, const std::string& name, std::string* value) {
        Str n = text(name), v = nullptr;
        const int32_t r =
            call<int32_t (*)(int32_t, Str*, Str*)>("Qvi_RegGetValueString")(key, &n, &v);
        *value = bytes(v);
        release(n);
        release(v);
        return r;
    }
    // 0 means the value exists, 1 that it does not.
    static int32_t checkValue(int32_t key, const std::string& name) {
        Str n = text(name);
        const int32_t r = call<int32_t (*)(int32_t, Str*)>("Qvi_RegCheckValue")(key, &n);
        release(n);
        return r;
    }
    // Reads the file the library writes, so the tests check what was really stored.
    static std::string userRoot() { return qvtest::readText(qvtest::registryDir() + "/user.reg"); }

    // Static because SetUpTestSuite, which fills it, runs without a fixture object; inline lets it
    // be defined inside the class.
    static inline void* module = nullptr;
};

TEST_F(Fennick, ExportsTheRegistryRoutinesAndNothingOfItsInside) {
    for (const char* name : kFennickExports)
        EXPECT_NE(dlsym(module, name), nullptr) << name;
    // The mangled names must follow the signatures of the inner functions: an outdated name is not
    // found either, and would pass without proving that the function is hidden.
    for (const char* inside :
         {"_Z9regOpenKeyPKc", "_Z17regSetProductCodei", "Qvi_Initialize",
          "_ZN5qvreg7openKeyEjRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEjPj"})
        EXPECT_EQ(dlsym(module, inside), nullptr) << inside;
}

TEST_F(Fennick, TheProductTableNamesMarlowenInRowOne) {
    auto setCode = call<int32_t (*)(int32_t)>("Qvi_RegSetProductCode");
    // The last row is an unknown code: the result is 1 and the path becomes that of 6604, not the
    // one the row before had selected.
    const struct {
        int32_t code, result;
        const char* path;
    } rows[] = {
        {6604, 0, "SoftWare\\Pellinor\\Tolvane"},     {6702, 0, "SoftWare\\Ostrada\\Marlowen"},
        {6801, 0, "SoftWare\\Ostrada\\Brambury"},     {6903, 0, "SoftWare\\Pellinor\\Corvatel"},
        {7019, 0, "SoftWare\\Pellinor\\Tolvane PRO"}, {7115, 0, "SoftWare\\Ostrada\\Marlowen PRO"},
        {1234, 1, "SoftWare\\Pellinor\\Tolvane"}};
    for (const auto& row : rows) {
        EXPECT_EQ(setCode(row.code), row.result) << row.code;
        EXPECT_EQ(subKey(), row.path);
    }
    // The loop ended on the unknown code, so the product is chosen again before writing.
    setCode(6702);
    const int32_t key = openKey("Environment");
    ASSERT_NE(key, 0);
    ASSERT_EQ(setString(key, "Probe", "1"), 0);
    // The key is still open here, so the write must reach the file without waiting for the close.
    EXPECT_NE(userRoot().find("[HKEY_CURRENT_USER\\SoftWare\\Ostrada\\Marlowen\\Environment]"),
              std::string::npos);
    call<int32_t (*)(int32_t)>("Qvi_RegCloseKey")(key);
}

TEST_F(Fennick, ValuesKeysAndEnumerationOnTheUserRoot) {
    const int32_t key = openKey("Environment");
    ASSERT_NE(key, 0);
    // Opening created the key, but no value in it yet.
    EXPECT_EQ(checkValue(key, "GraphicLibrary"), 1);
    Str name = text("GraphicLibrary");
    EXPECT_EQ(call<int32_t (*)(int32_t, Str*, int32_t)>("Qvi_RegSetValueLong")(key, &name, 1), 0);
    int32_t value = 0;
    EXPECT_EQ(call<int32_t (*)(int32_t, Str*, int32_t*)>("Qvi_RegGetValueLong")(key, &name, &value),
              0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(checkValue(key, "GraphicLibrary"), 0);
    EXPECT_EQ(setString(key, "Name", "\x8E\x52\x93\x63"), 0); // CP932 bytes kept as they are
    std::string got;
    EXPECT_EQ(getString(key, "Name", &got), 0);
    EXPECT_EQ(got, "\x8E\x52\x93\x63");
    // got still holds the name bytes from the read above, so the empty text after this shows that
    // a failed read clears it.
    EXPECT_NE(getString(key, "Missing", &got), 0);
    EXPECT_EQ(got, "");

    Str valueName = nullptr, data = nullptr;
    auto enumValue = call<int32_t (*)(int32_t, int32_t, Str*, Str*)>("Qvi_RegEnumValueString");
    // Positions count from 0: GraphicLibrary is at 0, Name at 1, and 2 is past the end, which
    // gives 1.
    EXPECT_EQ(enumValue(key, 1, &valueName, &data), 0);
    EXPECT_EQ(bytes(valueName), "Name");
    EXPECT_EQ(enumValue(key, 2, &valueName, &data), 1);
    // Each successful call frees the strings it replaces, so one release for each variable at the
    // end is enough.
    release(valueName);
    release(data);
    EXPECT_EQ(call<int32_t (*)(int32_t, Str*)>("Qvi_RegDeleteValue")(key, &name), 0);
    // The second deletion finds nothing and reports 1.
    EXPECT_EQ(call<int32_t (*)(int32_t, Str*)>("Qvi_RegDeleteValue")(key, &name), 1);
    release(name);
    call<int32_t (*)(int32_t)>("Qvi_RegCloseKey")(key);

    // The empty name opens the product's own key, whose first subkey is the one made above.
    const int32_t product = openKey("");
    Str sub = nullptr;
    EXPECT_EQ(call<int32_t (*)(int32_t, int32_t, Str*)>("Qvi_RegEnumKeyString")(product, 0, &sub),
              0);
    EXPECT_EQ(bytes(sub), "Environment");
    release(sub);
    Str env = text("Environment");
    EXPECT_EQ(call<int32_t (*)(Str*)>("Qvi_RegCheckKey")(&env), 0);
    // The key still holds Name at this point; deleting it does not require it to be empty.
    EXPECT_EQ(call<int32_t (*)(Str*)>("Qvi_RegDeleteKey")(&env), 0);
    EXPECT_EQ(call<int32_t (*)(Str*)>("Qvi_RegCheckKey")(&env), 1);
    release(env);
    // The cast back to unsigned allows a comparison with the root's usual hexadecimal form.
    EXPECT_EQ(uint32_t(call<int32_t (*)()>("Qvi_RegGetKey")()), 0x80000001u);
}

TEST_F(Fennick, TheMachineRootIsReadOnly) {
    // Undone by the next SetUp, which selects the user root again.
    call<int32_t (*)(int32_t)>("Qvi_RegSetDefaultRoot")(0);
    const int32_t key = openKey("Directories");
    ASSERT_NE(key, 0); // the staged machine root names the folders
    std::string folder;
    EXPECT_EQ(getString(key, "ProgramDir", &folder), 0);
    EXPECT_EQ(folder, qvtest::stageDir() + "/share/quorvel");
    // The write must be refused with a result other than 0.
    EXPECT_NE(setString(key, "ProgramDir", "/elsewhere"), 0);
    // On the user root the same call would make the key, as the Environment key of the other tests
    // shows.
    EXPECT_EQ(openKey("NoSuchKey"), 0); // not created there
    call<int32_t (*)(int32_t)>("Qvi_RegCloseKey")(key);
}

TEST_F(Fennick, DefaultToolbarsAreWrittenIntoNewKeysOnly) {
    EXPECT_EQ(call<int32_t (*)()>("Qvi_RegSetDefaultToolbar")(), 0);
    EXPECT_EQ(call<int32_t (*)()>("Qvi_RegSetWalkToolbar")(), 0);
    const std::string root = userRoot();
    EXPECT_NE(root.find("[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\Toolbar]"),
              std::string::npos);
    EXPECT_NE(root.find("[HKEY_CURRENT_USER\\SoftWare\\Pellinor\\Tolvane PRO\\Toolbar2]"),
              std::string::npos);
    // The default is stored as binary data, which makes the number written below easy to tell
    // apart.
    EXPECT_NE(root.find("\"True\"=hex:72,00,00,00,73,00"), std::string::npos);
    // An existing key keeps what it holds.
    const int32_t key = openKey("Toolbar");
    Str name = text("True");
    // Replaces the default with 5; if the second call wrote its defaults again, "dword:00000005"
    // would be gone from the file.
    call<int32_t (*)(int32_t, Str*, int32_t)>("Qvi_RegSetValueLong")(key, &name, 5);
    release(name);
    call<int32_t (*)(int32_t)>("Qvi_RegCloseKey")(key);
    call<int32_t (*)()>("Qvi_RegSetDefaultToolbar")();
    EXPECT_NE(userRoot().find("\"True\"=dword:00000005"), std::string::npos);
}

} // namespace
