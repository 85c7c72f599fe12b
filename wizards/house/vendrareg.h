// The engine's registry routines, bound by name from libvendra.so at run time, as the wizard
// uses them: one key of the product, values created when missing and read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class VendraRegistry {
public:
    // Loads the engine library and binds the routines; false (every call then a no-op) when the
    // library or a routine is missing.
    bool bind();
    bool bound() const { return bound_; }

    int32_t setProductCode(int32_t code);
    int32_t setDefaultRoot(int32_t root);
    int32_t openKey(const std::string& name); // 0 on failure
    int32_t closeKey(int32_t key);
    bool missing(int32_t key, const std::string& name);
    std::optional<int32_t> getLong(int32_t key, const std::string& name);
    std::optional<std::string> getString(int32_t key, const std::string& name);
    int32_t setLong(int32_t key, const std::string& name, int32_t value);
    int32_t setString(int32_t key, const std::string& name, const std::string& value);

private:
    using Str = char*;
    struct Api {
        Str (*alloc)(const char*, uint32_t);
        void (*free)(Str);
        uint32_t (*length)(Str);
        int32_t (*setProductCode)(int32_t);
        int32_t (*setDefaultRoot)(int32_t);
        int32_t (*openKey)(Str*);
        int32_t (*closeKey)(int32_t);
        int32_t (*checkValue)(int32_t, Str*);
        int32_t (*getLong)(int32_t, Str*, int32_t*);
        int32_t (*getString)(int32_t, Str*, Str*);
        int32_t (*setLong)(int32_t, Str*, int32_t);
        int32_t (*setString)(int32_t, Str*, Str*);
    };
    // A string of the engine's allocator, freed when it goes.
    class Text {
    public:
        Text(const Api& api, const std::string& bytes);
        ~Text();
        Str* ref() { return &s_; }
        std::string bytes() const;

    private:
        const Api& api_;
        Str s_;
    };
    Api api_{};
    bool bound_ = false;
};
