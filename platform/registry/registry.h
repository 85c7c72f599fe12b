// The registry layer: keys and typed values under two roots, kept as REGEDIT4 .reg text files.
//
// The user root (HKEY_CURRENT_USER) is $XDG_CONFIG_HOME/vendra/user.reg (default ~/.config); the
// machine root (HKEY_LOCAL_MACHINE) is read-only, etc/vendra/machine.reg of the staged or
// installed tree (found beside the lib/ folder of the library that holds this layer). When
// QV_REGISTRY_DIR is set, both roots live in that folder as user.reg and machine.reg (tests).
// Every write goes to disk at once: the file is re-read, changed, written to a temporary name
// and renamed, all under an flock of a lock file beside it, so that programs can share it.
// Key and value names compare without regard to ASCII case and keep the case they were made
// with. Names and string data are CP932 bytes; the files hold them as UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvreg {

using Key = uint32_t; // a handle: an id in the layer's table; 0 is no key

constexpr Key HKEY_CLASSES_ROOT = 0x80000000u;
constexpr Key HKEY_CURRENT_USER = 0x80000001u;
constexpr Key HKEY_LOCAL_MACHINE = 0x80000002u;

// Results as the registry calls give them.
constexpr int32_t SUCCESS = 0;
constexpr int32_t FILE_NOT_FOUND = 2;
constexpr int32_t ACCESS_DENIED = 5;
constexpr int32_t INVALID_HANDLE = 6;
constexpr int32_t INVALID_PARAMETER = 87;
constexpr int32_t MORE_DATA = 234;
constexpr int32_t NO_MORE_ITEMS = 259;
constexpr int32_t CANTWRITE = 1013;        // the root's file cannot be written
constexpr int32_t KEY_DELETED = 1018;      // the handle's key was deleted meanwhile
constexpr int32_t UNSUPPORTED_TYPE = 1630; // getString / getDword on a value of another type

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// Rights of a handle: values are read with KEY_QUERY_VALUE, sub-keys listed with
// KEY_ENUMERATE_SUB_KEYS, values set or deleted with KEY_SET_VALUE, new sub-keys made with
// KEY_CREATE_SUB_KEY; deleting a sub-key takes any right to write.
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr uint32_t KEY_DELETE = 0x10000;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

constexpr uint32_t CREATED_NEW_KEY = 1;
constexpr uint32_t OPENED_EXISTING_KEY = 2;

// Sub-key paths are separated by '\' (empty parts are skipped; an empty path is the parent key
// itself). A key opened with KEY_READ refuses writes with ACCESS_DENIED; every key of the machine
// root is read-only: createKey there opens an existing key and refuses to make a new one.
// HKEY_CLASSES_ROOT holds nothing here (file associations come from the MIME database).
// Names holding control characters are refused with INVALID_PARAMETER.
int32_t createKey(Key parent, const std::string& subKey, uint32_t access, Key* result,
                  uint32_t* disposition = nullptr);
int32_t openKey(Key parent, const std::string& subKey, uint32_t access, Key* result);
int32_t closeKey(Key key);
// Deletes the key and everything below it.
int32_t deleteKey(Key parent, const std::string& subKey);

// Value with an empty name is the key's default value.
int32_t setValue(Key key, const std::string& name, uint32_t type, const void* data, uint32_t size);
// With data null, only type and size are given. With a buffer too small, MORE_DATA and the
// needed size. A REG_SZ value is given with a terminating zero (counted in size); setValue keeps
// a REG_SZ text up to its first zero byte, with or without a terminator in the given size.
int32_t queryValue(Key key, const std::string& name, uint32_t* type, void* data, uint32_t* size);
int32_t deleteValue(Key key, const std::string& name);

// Enumeration by position, in the order the names were created; NO_MORE_ITEMS past the end.
// enumValue gives the data as queryValue does (a REG_SZ text with its terminating zero).
int32_t enumKey(Key key, uint32_t index, std::string* name);
int32_t enumValue(Key key, uint32_t index, std::string* name, uint32_t* type,
                  std::vector<uint8_t>* data);

// Whole-value helpers over queryValue: the text of a REG_SZ value without its terminator, a
// 4-byte REG_DWORD; UNSUPPORTED_TYPE for a value of another type.
int32_t getString(Key key, const std::string& name, std::string* value);
int32_t getDword(Key key, const std::string& name, uint32_t* value);

// The machine root is read-only to every program but the wizard registration program, which
// switches this on before it opens a key: its changes then go to the machine root's file as the
// user root's do (re-read, changed and renamed into place under the file's lock), and failures
// come back as CANTWRITE or ACCESS_DENIED like any other write.
void setMachineRootWritable(bool writable);

// Paths of the two root files now in force (QV_REGISTRY_DIR or the defaults), as CP932 paths.
std::string userRootFile();
std::string machineRootFile();

} // namespace qvreg
