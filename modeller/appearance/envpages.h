// What the pages of the general settings dialog share: the writes of their registry values,
// the reads of key Environment and the filled picture boxes.
#pragma once

#include "settings/enginetext.h"
#include "settings/regsettings.h"

#include "vendra.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <cstdint>

namespace envpages {

inline void writeLong(int32_t key, const char* name, int32_t value) {
    EngineString valueName{std::string_view(name)};
    Qvi_RegSetValueLong(key, valueName.ref(), value);
}

inline void writeText(int32_t key, const char* name, const QString& text) {
    EngineString valueName{std::string_view(name)};
    EngineString value(text);
    Qvi_RegSetValueString(key, valueName.ref(), value.ref());
}

inline int32_t readEnvironmentLong(const char* name, int32_t fallback) {
    RegKeyHandle environment("Environment");
    int32_t value = fallback;
    Qvb_GetRegLong(environment.handle(), name, value, fallback);
    return value;
}

inline void fillLabel(QLabel* label, const QColor& colour) {
    QPixmap pixmap(label->size().isEmpty() ? QSize(16, 16) : label->size());
    pixmap.fill(colour);
    label->setPixmap(pixmap);
}

} // namespace envpages
