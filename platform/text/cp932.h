// CP932 (Shift-JIS) texts: conversion at the boundary to UTF-8, and the one scanner that every
// separator search, path split and name check uses, so that a trail byte of 0x5C ('\') or 0x2F
// is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvtext {

// Lead bytes of a two-byte character: 0x81-0x9F and 0xE0-0xFC.
bool isLeadByte(unsigned char c);

// UTF-8 from CP932 bytes and back (glibc iconv); characters that do not convert become '?'.
std::string toUtf8(std::string_view cp932);
std::string fromUtf8(std::string_view utf8);

// A Japanese literal written in UTF-8 in the source, as the CP932 bytes the engine keeps.
// Converted once per call site: use it as `static const std::string s = qvtext::sj("…");` where
// the text is used often.
std::string sj(const char* utf8);

// Positions of single-byte characters, skipping two-byte characters whole; npos when absent.
std::size_t find(std::string_view s, char c, std::size_t from = 0);
std::size_t findLast(std::string_view s, char c);
// The first / last position of any of the given single-byte characters.
std::size_t findAny(std::string_view s, std::string_view chars, std::size_t from = 0);
std::size_t findLastAny(std::string_view s, std::string_view chars);

// The longest prefix length not above maxBytes that does not cut a two-byte character.
std::size_t cutAtBoundary(std::string_view s, std::size_t maxBytes);

// ASCII letters folded to lower / upper case, two-byte characters left as they are.
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);

} // namespace qvtext
