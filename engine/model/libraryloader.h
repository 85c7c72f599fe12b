// Loads an outside library by the file name it had on Windows ("Name.dll", found as libname.so in
// the lib/ folder beside the engine) and resolves its routines by name.
#pragma once

class Qvc_LibraryLoader {
public:
    // Keeps a copy of the name and loads the library.
    explicit Qvc_LibraryLoader(const char* fileName);
    // Frees the name and unloads the library when it is loaded.
    virtual ~Qvc_LibraryLoader();
    Qvc_LibraryLoader(const Qvc_LibraryLoader&) = delete;
    Qvc_LibraryLoader& operator=(const Qvc_LibraryLoader&) = delete;

    // Replaces the stored name (null: nothing happens).
    void setName(const char* fileName);
    // 0 when no name is stored; loads the library when it is not loaded yet; 1 when it is loaded.
    int load();
    // The routine's address in the loaded library, null when it has none or nothing is loaded.
    void* getProc(const char* routine) const;

private:
    char* fileName_ = nullptr;
    void* module_ = nullptr;
};
