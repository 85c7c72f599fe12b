/*
 * Wraps the engine's allocated strings in an owning object and converts between CP932 and QString
 * by way of UTF-8.
 */
#include "enginetext.h"

#include "text/cp932.h"

EngineString::EngineString(std::string_view cp932)
    : text_(qvAllocBasicString(cp932.data(), uint32_t(cp932.size()))) {}

EngineString::EngineString(const QString& text) : EngineString(toEngineText(text)) {}

EngineString::~EngineString() {
    qvFreeBasicString(text_);
}

// Copies by the stored length, not up to a terminator; a null string reads as empty.
std::string EngineString::bytes() const {
    return text_ ? std::string(text_, qvBasicStringLength(text_)) : std::string();
}

QString EngineString::text() const {
    return fromEngineText(bytes());
}

QString fromEngineText(std::string_view cp932) {
    return QString::fromStdString(qvtext::toUtf8(cp932));
}

std::string toEngineText(const QString& text) {
    return qvtext::fromUtf8(text.toStdString());
}
