// Shared by the tests of the exported interface: Basic strings, and a fresh scene for every test
// whose engine message boxes are counted instead of shown.
#pragma once

#include "vendra.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace apitest {

inline QvBasicString basic(const std::string& s) {
    return qvAllocBasicString(s.data(), uint32_t(s.size()));
}

inline std::string text(QvBasicString s) {
    return s ? std::string(s, qvBasicStringLength(s)) : std::string();
}

class EngineApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvSetMessageBoxHook(countBox, &boxes);
        ASSERT_EQ(Qvi_Initialize(), 0);
    }
    void TearDown() override {
        Qvi_Terminate();
        qvSetMessageBoxHook(nullptr, nullptr);
    }

    int boxes = 0; // message boxes the engine asked for

private:
    static int32_t countBox(const char*, const char*, int32_t, void* user) {
        ++*static_cast<int*>(user);
        return QV_IDOK;
    }
};

// Basic strings passed by reference, kept (at stable addresses) until the keeper goes.
class BasicStrings {
public:
    BasicStrings() = default;
    BasicStrings(const BasicStrings&) = delete;
    BasicStrings& operator=(const BasicStrings&) = delete;
    ~BasicStrings() {
        for (QvBasicString s : strings_)
            qvFreeBasicString(s);
    }
    QvBasicString* operator()(const std::string& s) {
        strings_.push_back(basic(s));
        return &strings_.back();
    }

private:
    std::deque<QvBasicString> strings_;
};

} // namespace apitest
