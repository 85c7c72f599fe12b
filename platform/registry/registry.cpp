#include "registry.h"

#include "loader/loader.h"
#include "paths/paths.h"
#include "regfile.h"
#include "regstore.h"
#include "text/cp932.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <unordered_map>

namespace qvreg {

namespace {

enum class Root { Classes, User, Machine };

// An open key: its root and the names of its path; the tree itself is looked up afresh on
// every call, since another program may have changed the file in between.
struct Handle {
    Root root;
    std::vector<std::string> path;
    uint32_t access;
};

struct State {
    std::mutex mutex;
    std::unordered_map<Key, Handle> handles;
    Key next = 1;
    RootFile user{"HKEY_CURRENT_USER"};
    RootFile machine{"HKEY_LOCAL_MACHINE"};
};

State& state() {
    static State s;
    return s;
}

std::atomic<bool> gMachineWritable{false};

bool writable(Root root) {
    return root == Root::User || (root == Root::Machine && gMachineWritable.load());
}

const RegNode& emptyRoot() {
    static const RegNode root;
    return root;
}

bool predefined(Key key, Handle* handle) {
    switch (key) {
    case HKEY_CLASSES_ROOT:
        *handle = {Root::Classes, {}, KEY_READ};
        return true;
    case HKEY_CURRENT_USER:
        *handle = {Root::User, {}, KEY_ALL_ACCESS};
        return true;
    case HKEY_LOCAL_MACHINE:
        *handle = {Root::Machine, {}, gMachineWritable.load() ? KEY_ALL_ACCESS : KEY_READ};
        return true;
    default:
        return false;
    }
}

bool resolve(State& s, Key key, Handle* handle) {
    if (predefined(key, handle))
        return true;
    const auto it = s.handles.find(key);
    if (it == s.handles.end())
        return false;
    *handle = it->second;
    return true;
}

Key addHandle(State& s, Handle handle) {
    while (s.next == 0 || s.next >= HKEY_CLASSES_ROOT || s.handles.count(s.next))
        s.next = s.next >= HKEY_CLASSES_ROOT ? 1 : s.next + 1;
    const Key key = s.next++;
    s.handles.emplace(key, std::move(handle));
    return key;
}

bool validName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// "a\b\c" as its parts (CP932-aware, so that a trail byte 0x5C splits nothing).
bool splitPath(const std::string& subKey, std::vector<std::string>* parts) {
    if (!validName(subKey))
        return false;
    std::size_t start = 0;
    while (start <= subKey.size()) {
        std::size_t sep = qvtext::find(subKey, '\\', start);
        if (sep == std::string::npos)
            sep = subKey.size();
        if (sep > start)
            parts->push_back(subKey.substr(start, sep - start));
        start = sep + 1;
    }
    return true;
}

std::string fileOf(Root root) {
    return root == Root::User ? userRootFile() : machineRootFile();
}

const RegNode& readTree(State& s, Root root) {
    switch (root) {
    case Root::User:
        return s.user.current(fileOf(root));
    case Root::Machine:
        return s.machine.current(fileOf(root));
    default:
        return emptyRoot();
    }
}

// The key a handle stands for in the file as it is now; null when it was deleted.
const RegNode* nodeOf(State& s, const Handle& h) {
    return findNode(readTree(s, h.root), h.path);
}

std::vector<std::string> joined(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
    std::vector<std::string> path = a;
    path.insert(path.end(), b.begin(), b.end());
    return path;
}

// The stored names of a path, as far as the tree has them (creation case kept in handles).
std::vector<std::string> storedNames(const RegNode& root, const std::vector<std::string>& path) {
    std::vector<std::string> names;
    const RegNode* node = &root;
    for (const std::string& name : path) {
        node = node ? node->child(name) : nullptr;
        names.push_back(node ? node->name : name);
    }
    return names;
}

std::vector<uint8_t> bytesOf(uint32_t type, const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> bytes(p, p + (data ? size : 0));
    if (type == REG_SZ) {
        const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        bytes.erase(zero, bytes.end());
    }
    return bytes;
}

// What a caller is given: texts with their terminating zero.
std::vector<uint8_t> givenBytes(const RegValue& v) {
    std::vector<uint8_t> bytes = v.data;
    if (v.type == REG_SZ)
        bytes.push_back(0);
    return bytes;
}

int32_t findValue(State& s, Key key, const std::string& name, RegValue* out) {
    Handle h;
    if (!resolve(s, key, &h))
        return INVALID_HANDLE;
    if (!(h.access & KEY_QUERY_VALUE))
        return ACCESS_DENIED;
    const RegNode* node = nodeOf(s, h);
    if (!node)
        return KEY_DELETED;
    const RegValue* v = node->value(name);
    if (!v)
        return FILE_NOT_FOUND;
    *out = *v;
    return SUCCESS;
}

// A change of a writable root through a handle with the given right.
int32_t changeTree(State& s, const Handle& h, uint32_t right,
                   const std::function<int32_t(RegNode& key, bool* changed)>& change) {
    if (!writable(h.root) || !(h.access & right))
        return ACCESS_DENIED;
    RootFile& file = h.root == Root::User ? s.user : s.machine;
    return file.update(fileOf(h.root), [&](RegNode& tree, bool* changed) {
        RegNode* node = findNode(tree, h.path);
        return node ? change(*node, changed) : KEY_DELETED;
    });
}

int32_t openOrCreate(Key parent, const std::string& subKey, uint32_t access, Key* result,
                     uint32_t* disposition, bool create) {
    if (!result)
        return INVALID_PARAMETER;
    *result = 0;
    std::vector<std::string> parts;
    if (!splitPath(subKey, &parts))
        return INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, parent, &h))
        return INVALID_HANDLE;
    const std::vector<std::string> path = joined(h.path, parts);

    const RegNode& tree = readTree(s, h.root);
    if (!findNode(tree, h.path))
        return KEY_DELETED;
    if (findNode(tree, path)) {
        *result = addHandle(s, {h.root, storedNames(tree, path), access});
        if (disposition)
            *disposition = OPENED_EXISTING_KEY;
        return SUCCESS;
    }
    if (!create)
        return FILE_NOT_FOUND;

    bool made = false;
    std::vector<std::string> names = h.path;
    const int32_t r = changeTree(s, h, KEY_CREATE_SUB_KEY, [&](RegNode& key, bool* changed) {
        RegNode* node = &key;
        for (const std::string& name : parts) {
            RegNode* next = node->child(name);
            if (!next) {
                next = &node->addChild(name);
                made = true;
            }
            node = next;
            names.push_back(node->name);
        }
        *changed = made;
        return SUCCESS;
    });
    if (r != SUCCESS)
        return r;
    *result = addHandle(s, {h.root, std::move(names), access});
    if (disposition)
        *disposition = made ? CREATED_NEW_KEY : OPENED_EXISTING_KEY;
    return SUCCESS;
}

std::string homeConfig() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return qvpath::fromFileSystem(config);
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h == '/') {
        home = h;
    } else {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
            home = found->pw_dir;
    }
    return qvpath::join(qvpath::fromFileSystem(home), ".config");
}

std::string registryDir() {
    const char* dir = std::getenv("QV_REGISTRY_DIR");
    return dir && *dir ? qvpath::fromFileSystem(dir) : std::string();
}

} // namespace

// Keys --------------------------------------------------------------------------------------

int32_t createKey(Key parent, const std::string& subKey, uint32_t access, Key* result,
                  uint32_t* disposition) {
    return openOrCreate(parent, subKey, access, result, disposition, true);
}

int32_t openKey(Key parent, const std::string& subKey, uint32_t access, Key* result) {
    return openOrCreate(parent, subKey, access, result, nullptr, false);
}

int32_t closeKey(Key key) {
    Handle h;
    if (predefined(key, &h))
        return SUCCESS;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.handles.erase(key) ? SUCCESS : INVALID_HANDLE;
}

int32_t deleteKey(Key parent, const std::string& subKey) {
    std::vector<std::string> parts;
    if (!splitPath(subKey, &parts))
        return INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, parent, &h))
        return INVALID_HANDLE;
    if (h.path.empty() && parts.empty())
        return ACCESS_DENIED; // a root stays
    if (!writable(h.root))
        return ACCESS_DENIED;
    // Deleting the handle's own key goes through its parent.
    Handle holder = h;
    if (parts.empty()) {
        parts.push_back(holder.path.back());
        holder.path.pop_back();
    }
    const std::string last = parts.back();
    parts.pop_back();
    return changeTree(s, holder, KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_DELETE,
                      [&](RegNode& key, bool* changed) {
                          RegNode* node = findNode(key, parts);
                          if (!node || !node->removeChild(last))
                              return FILE_NOT_FOUND;
                          *changed = true;
                          return SUCCESS;
                      });
}

// Values ------------------------------------------------------------------------------------

int32_t setValue(Key key, const std::string& name, uint32_t type, const void* data, uint32_t size) {
    if ((!data && size > 0) || !validName(name))
        return INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, key, &h))
        return INVALID_HANDLE;
    std::vector<uint8_t> bytes = bytesOf(type, data, size);
    return changeTree(s, h, KEY_SET_VALUE, [&](RegNode& node, bool* changed) {
        *changed = node.setValue(name, type, std::move(bytes));
        return SUCCESS;
    });
}

int32_t queryValue(Key key, const std::string& name, uint32_t* type, void* data, uint32_t* size) {
    if (data && !size)
        return INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    RegValue v;
    if (const int32_t r = findValue(s, key, name, &v); r != SUCCESS)
        return r;
    const std::vector<uint8_t> bytes = givenBytes(v);
    const auto needed = static_cast<uint32_t>(bytes.size());
    if (type)
        *type = v.type;
    if (data && *size < needed) {
        *size = needed;
        return MORE_DATA;
    }
    if (data && needed > 0)
        std::memcpy(data, bytes.data(), needed);
    if (size)
        *size = needed;
    return SUCCESS;
}

int32_t deleteValue(Key key, const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, key, &h))
        return INVALID_HANDLE;
    return changeTree(s, h, KEY_SET_VALUE, [&](RegNode& node, bool* changed) {
        *changed = node.removeValue(name);
        return *changed ? SUCCESS : FILE_NOT_FOUND;
    });
}

int32_t enumKey(Key key, uint32_t index, std::string* name) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, key, &h))
        return INVALID_HANDLE;
    if (!(h.access & KEY_ENUMERATE_SUB_KEYS))
        return ACCESS_DENIED;
    const RegNode* node = nodeOf(s, h);
    if (!node)
        return KEY_DELETED;
    if (index >= node->children.size())
        return NO_MORE_ITEMS;
    if (name)
        *name = node->children[index]->name;
    return SUCCESS;
}

int32_t enumValue(Key key, uint32_t index, std::string* name, uint32_t* type,
                  std::vector<uint8_t>* data) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Handle h;
    if (!resolve(s, key, &h))
        return INVALID_HANDLE;
    if (!(h.access & KEY_QUERY_VALUE))
        return ACCESS_DENIED;
    const RegNode* node = nodeOf(s, h);
    if (!node)
        return KEY_DELETED;
    if (index >= node->values.size())
        return NO_MORE_ITEMS;
    const RegValue& v = node->values[index];
    if (name)
        *name = v.name;
    if (type)
        *type = v.type;
    if (data)
        *data = givenBytes(v);
    return SUCCESS;
}

int32_t getString(Key key, const std::string& name, std::string* value) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    RegValue v;
    if (const int32_t r = findValue(s, key, name, &v); r != SUCCESS)
        return r;
    if (v.type != REG_SZ)
        return UNSUPPORTED_TYPE;
    if (value)
        value->assign(v.data.begin(), v.data.end());
    return SUCCESS;
}

int32_t getDword(Key key, const std::string& name, uint32_t* value) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    RegValue v;
    if (const int32_t r = findValue(s, key, name, &v); r != SUCCESS)
        return r;
    if (v.type != REG_DWORD || v.data.size() != 4)
        return UNSUPPORTED_TYPE;
    if (value)
        std::memcpy(value, v.data.data(), 4);
    return SUCCESS;
}

void setMachineRootWritable(bool on) {
    gMachineWritable.store(on);
}

// Files -------------------------------------------------------------------------------------

std::string userRootFile() {
    const std::string dir = registryDir();
    if (!dir.empty())
        return qvpath::join(dir, "user.reg");
    return qvpath::join(homeConfig(), "vendra/user.reg");
}

// The staged and the installed tree both keep lib/ (or bin/) beside etc/vendra.
std::string machineRootFile() {
    const std::string dir = registryDir();
    if (!dir.empty())
        return qvpath::join(dir, "machine.reg");
    const std::string lib = qvloader::ownLibraryFolder();
    return qvpath::join(qvpath::folderOf(lib), "etc/vendra/machine.reg");
}

} // namespace qvreg
