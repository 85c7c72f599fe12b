// The settings convention of the modeller: every value lies in a key of its own name below the
// product key; a reader tests the value, writes its default when it is missing, then reads it.
// The user root is selected outside the few readers of the machine root.
#pragma once

#include <QString>
#include <cstdint>

// Performs the test, the default write and the read of one DWORD value on a key the caller
// opened. The result of the read: 0 when the value was read; otherwise the registry code, and
// value keeps what it held.
int32_t Qvb_GetRegLong(int32_t key, const char* name, int32_t& value, int32_t defaultValue);

// The same steps for a string value; the text is used with blanks trimmed from both ends when
// trim is set.
int32_t getRegText(int32_t key, const char* name, QString& value, const QString& defaultValue,
                   bool trim = false);

// Whether a value exists under the key (for the values that are only read when present).
bool hasRegValue(int32_t key, const char* name);

// A key of the product opened (and created when missing) under the selected root, closed when
// the object dies. handle() is 0 when the key could not be opened.
class RegKeyHandle {
public:
    explicit RegKeyHandle(const char* keyName);
    ~RegKeyHandle();
    RegKeyHandle(const RegKeyHandle&) = delete;
    RegKeyHandle& operator=(const RegKeyHandle&) = delete;
    int32_t handle() const { return key_; }

private:
    int32_t key_ = 0;
};
