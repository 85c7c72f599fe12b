// The start, end, paper and folder dialog routines as a caller sees them through libvendra.so.
#include "vendra.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Keeps its own copies of both strings, so a recorded box can be checked after the hook has
// returned.
struct Box {
    std::string text;
    std::string title;
    int32_t style;
};

// The user pointer must be the vector given to qvSetMessageBoxHook. Both strings must be non-null,
// because they are turned into std::string.
int32_t recordBox(const char* text, const char* title, int32_t style, void* user) {
    static_cast<std::vector<Box>*>(user)->push_back({text, title, style});
    return QV_IDOK;
}

// Passes the length explicitly instead of relying on a terminator. The caller owns the result and
// releases it with qvFreeBasicString.
QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

// Names of the symbols libvendra.so defines in its dynamic symbol table.
std::vector<std::string> exportedSymbols() {
    // dladdr names the loaded file that holds the given address, so the library's path need not be
    // known here.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Qvi_Initialize), &info) || !info.dli_fname)
        return {};
    std::ifstream in(info.dli_fname, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < sizeof(Elf64_Ehdr))
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    // Section headers form an array at e_shoff. They are copied out with memcpy because a char
    // buffer promises no alignment for the ELF structs.
    auto section = [&](std::size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        // Entry 0 of an ELF symbol table is reserved and names nothing, so the walk starts at 1.
        for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + symbols.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
            // An undefined section index marks a symbol the library imports, not one it offers.
            if (sym.st_shndx == SHN_UNDEF)
                continue;
            names.emplace_back(file.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

} // namespace

TEST(EngineApi, InitializeTwiceAndTerminate) {
    std::vector<Box> boxes;
    qvSetMessageBoxHook(recordBox, &boxes);
    EXPECT_EQ(Qvi_Initialize(), 0);
    EXPECT_EQ(Qvi_Initialize(), 0);
    EXPECT_EQ(Qvi_GetGraphicLibrary(), 1);
    EXPECT_EQ(Qvi_Terminate(), 0);
    EXPECT_EQ(Qvi_Terminate(), 0); // ending twice frees nothing twice
    EXPECT_TRUE(boxes.empty());
    // The hook holds a pointer to the local vector, so it is removed before the vector goes out of
    // scope.
    qvSetMessageBoxHook(nullptr, nullptr);
}

TEST(EngineApi, PaperRoutinesWithoutAPrinter) {
    QvBasicString device = basic("NoSuchPrinter");
    QvBasicString port = basic("");
    EXPECT_EQ(Qvi_GetPaperSizeNum(&device, &port), -1);
    EXPECT_EQ(Qvi_GetPaperSizeIndex(&device, &port, -1), -1);
    EXPECT_EQ(Qvi_GetPaperSizeIndex(&device, &port, 0), -1);
    qvFreeBasicString(device);
    qvFreeBasicString(port);
}

TEST(EngineApi, FolderDialogWithoutAnApplicationLeavesTheFolder) {
    QvBasicString first = basic("/tmp");
    QvBasicString folder = basic("before");
    const int32_t result = Qvi_SelectFolderDialog(&first, 0, &folder);
    EXPECT_NE(result, 1);
    EXPECT_STREQ(folder, "before");
    qvFreeBasicString(first);
    qvFreeBasicString(folder);
}

// Only the engine's interface leaves the library: the Qvi_ routines and the qv platform hooks.
TEST(EngineApi, OnlyTheInterfaceIsExported) {
    const std::vector<std::string> names = exportedSymbols();
    // With no names the loop below would check nothing and pass, so an unreadable library must
    // fail here.
    ASSERT_FALSE(names.empty());
    bool hasInitialize = false;
    for (const std::string& name : names) {
        hasInitialize = hasInitialize || name == "Qvi_Initialize";
        const bool ours = name.rfind("Qvi_", 0) == 0 || name.rfind("qv", 0) == 0;
        EXPECT_TRUE(ours) << name;
    }
    EXPECT_TRUE(hasInitialize);
}
