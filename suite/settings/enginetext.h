// Texts at the boundary to the engine: the engine keeps CP932 bytes and hands out Basic strings
// that the caller frees; the modeller works with QString.
#pragma once

#include "vendra.h"

#include <QString>
#include <string>
#include <string_view>

// A Basic string owned by the modeller: passed to the engine by reference, freed on destruction.
class EngineString {
public:
    EngineString() = default;
    explicit EngineString(std::string_view cp932);
    explicit EngineString(const QString& text);
    ~EngineString();
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;

    QvBasicString* ref() { return &text_; }
    std::string bytes() const; // the CP932 bytes
    QString text() const;

private:
    QvBasicString text_ = nullptr;
};

QString fromEngineText(std::string_view cp932);
std::string toEngineText(const QString& text);
