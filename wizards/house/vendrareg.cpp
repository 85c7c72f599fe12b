/*
 * Reaches the registry functions of the Vendra library through pointers looked up at run time, so
 * the caller need not link against it. Binding must succeed first; until then calls return -1, a
 * zero key or no value. Names and values pass through Text, which owns an engine string for the
 * length of a call and frees it afterwards. Reads check that a value exists before fetching it.
 */
#include "vendrareg.h"

#include "dialogs/libraryload.h"
#include "loader/loader.h"

namespace {
template <typename F> bool bindOne(void* module, const char* name, F* target) {
    *target = reinterpret_cast<F>(qvloader::symbol(module, name));
    // A missing symbol leaves the pointer null and stops the chain of bindings in bind.
    return *target != nullptr;
}
} // namespace

bool VendraRegistry::bind() {
    void* module = qvdialog::loadLibrary("Vendra.dll");
    if (!module)
        return false;
    // The chain ends at the first function not found, so bound_ is true only when all twelve
    // pointers are set and no other method needs to test them singly.
    bound_ = bindOne(module, "qvAllocBasicString", &api_.alloc) &&
             bindOne(module, "qvFreeBasicString", &api_.free) &&
             bindOne(module, "qvBasicStringLength", &api_.length) &&
             bindOne(module, "Qvi_RegSetProductCode", &api_.setProductCode) &&
             bindOne(module, "Qvi_RegSetDefaultRoot", &api_.setDefaultRoot) &&
             bindOne(module, "Qvi_RegOpenKey", &api_.openKey) &&
             bindOne(module, "Qvi_RegCloseKey", &api_.closeKey) &&
             bindOne(module, "Qvi_RegCheckValue", &api_.checkValue) &&
             bindOne(module, "Qvi_RegGetValueLong", &api_.getLong) &&
             bindOne(module, "Qvi_RegGetValueString", &api_.getString) &&
             bindOne(module, "Qvi_RegSetValueLong", &api_.setLong) &&
             bindOne(module, "Qvi_RegSetValueString", &api_.setString);
    return bound_;
}

// Empty text is held as a null string, without an allocation.
VendraRegistry::Text::Text(const Api& api, const std::string& bytes)
    : api_(api), s_(bytes.empty() ? nullptr : api.alloc(bytes.data(), uint32_t(bytes.size()))) {}

VendraRegistry::Text::~Text() {
    api_.free(s_);
}

std::string VendraRegistry::Text::bytes() const {
    return s_ ? std::string(s_, api_.length(s_)) : std::string();
}

int32_t VendraRegistry::setProductCode(int32_t code) {
    return bound_ ? api_.setProductCode(code) : -1;
}

int32_t VendraRegistry::setDefaultRoot(int32_t root) {
    return bound_ ? api_.setDefaultRoot(root) : -1;
}

int32_t VendraRegistry::openKey(const std::string& name) {
    // Zero stands for no key, and missing treats it so.
    if (!bound_)
        return 0;
    Text n(api_, name);
    return api_.openKey(n.ref());
}

int32_t VendraRegistry::closeKey(int32_t key) {
    return bound_ ? api_.closeKey(key) : -1;
}

// An unbound library or a zero key counts as a missing value, so both getters give nullopt without
// calling the engine.
bool VendraRegistry::missing(int32_t key, const std::string& name) {
    if (!bound_ || key == 0)
        return true;
    Text n(api_, name);
    return api_.checkValue(key, n.ref()) != 0;
}

std::optional<int32_t> VendraRegistry::getLong(int32_t key, const std::string& name) {
    if (missing(key, name))
        return std::nullopt;
    Text n(api_, name);
    int32_t value = 0;
    if (api_.getLong(key, n.ref(), &value) != 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> VendraRegistry::getString(int32_t key, const std::string& name) {
    if (missing(key, name))
        return std::nullopt;
    Text n(api_, name);
    // This starts as null and is filled by the engine through ref(); the destructor then frees the
    // string the engine stored.
    Text value(api_, std::string());
    if (api_.getString(key, n.ref(), value.ref()) != 0)
        return std::nullopt;
    return value.bytes();
}

int32_t VendraRegistry::setLong(int32_t key, const std::string& name, int32_t value) {
    if (!bound_)
        return -1;
    Text n(api_, name);
    return api_.setLong(key, n.ref(), value);
}

int32_t VendraRegistry::setString(int32_t key, const std::string& name, const std::string& value) {
    if (!bound_)
        return -1;
    Text n(api_, name);
    // An empty value reaches the engine as a null string.
    Text v(api_, value);
    return api_.setString(key, n.ref(), v.ref());
}
