/*
 * Keeps the engine's last error code in one global and turns negative codes into message boxes. A
 * report stores the code first, then scans the message file for its line and shows the text if the
 * severity is high enough. The program folder lookup should be installed before the first report,
 * or the file is sought at the root. The rest are text helpers that respect two-byte characters,
 * and Basic string helpers that report memory failure through the same error path.
 */
#include "base/error.h"
#include "base/apiguard.h"

#include "msgbox/msgbox.h"
#include "paths/paths.h"
#include "text/cp932.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// ---- Error state -----------------------------------------------------------------------------

namespace {

int32_t gLastError = 0;
constexpr int32_t kMessageLevel = 2; // ERR and WRN are shown, INF is not
ProgramFolderLookup gProgramFolder = nullptr;

} // namespace

int32_t engineLastError() {
    return gLastError;
}
int32_t engineMessageLevel() {
    return kMessageLevel;
}
void setProgramFolderLookup(ProgramFolderLookup lookup) {
    gProgramFolder = lookup;
}

// ---- Error reporting -------------------------------------------------------------------------

int32_t setEngineError(int32_t code) {
    // Stored before the lookup, which builds strings and can throw: the code is on record even
    // then.
    gLastError = code;
    if (code >= 0)
        return code;
    const EngineMessage message = lookupEngineMessage(code);
    // At level 2 the threshold is 1, so WRN (2) is shown, while INF (1) and a code without a line
    // (0) stay silent.
    if (message.severity > 3 - kMessageLevel)
        qvmsgbox::show(message.text, kEngineBoxTitle, QV_MB_OK | QV_MB_TASKMODAL);
    return code;
}

int32_t keepEngineError(int32_t code) {
    gLastError = code;
    return code;
}

void clearEngineError() {
    // The cleared state is 0, not kErrNone: that is -1, which setEngineError would treat as a
    // failure and look up.
    gLastError = 0;
}

int32_t reportEngineException() noexcept {
    try {
        // Building the message path can itself run out of memory; the handler then only stores the
        // code, so nothing escapes this noexcept function.
        return setEngineError(kErrMemory);
    } catch (...) {
        gLastError = kErrMemory;
        return kErrMemory;
    }
}

namespace {

void showMissingMessageFile(const std::string& path, int32_t code) {
    static const std::string first = qvtext::sj("エラーが発生しました。");
    static const std::string second = qvtext::sj("エラーコードデータ[");
    static const std::string third = qvtext::sj("]が見つかりません。");
    static const std::string fourth = qvtext::sj("エラーコードは(");
    static const std::string fifth = qvtext::sj(")です。");
    char number[16];
    std::snprintf(number, sizeof number, "%ld", long(code));
    const std::string text = first + '\n' + second + path + third + '\n' + fourth + number + fifth;
    qvmsgbox::show(text.c_str(), "error", QV_MB_OK);
}

int32_t severityOf(const char* word) {
    if (std::strncmp(word, "ERR", 3) == 0)
        return 3;
    if (std::strncmp(word, "WRN", 3) == 0)
        return 2;
    if (std::strncmp(word, "INF", 3) == 0)
        return 1;
    return 0;
}

// A line "#define NAME code /* SEV text */": the severity word and the one-word text behind the
// first '/' and the blank after it.
bool parseMessageLine(const char* line, int32_t code, EngineMessage* message) {
    if (std::strncmp(line, "#define", 7) != 0)
        return false;
    char name[256];
    long number = 0;
    if (std::sscanf(line + 7, "%255s %ld", name, &number) != 2 || number != code)
        return false;
    const char* slash = std::strchr(line, '/');
    const char* blank = slash ? std::strpbrk(slash, " \t") : nullptr;
    // Starts empty so that a matching line without a comment gives severity 0 and still ends the
    // search.
    char severity[256] = "";
    if (blank)
        std::sscanf(blank, "%255s %255s", severity, message->text);
    message->severity = severityOf(severity);
    return true;
}

} // namespace

EngineMessage lookupEngineMessage(int32_t code) {
    EngineMessage message;
    const std::string folder = gProgramFolder ? gProgramFolder() : std::string();
    const std::string path =
        folder.empty() ? std::string("/ret_code.dat") : qvpath::join(folder, "ret_code.dat");
    FILE* file = qvpath::openFile(path, "r");
    if (!file) {
        showMissingMessageFile(path, code);
        return message;
    }
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        // The first matching line wins; without one the message keeps severity 0 and an empty
        // text.
        if (parseMessageLine(line, code, &message))
            break;
    }
    std::fclose(file);
    return message;
}

// The text keeps at most 255 bytes and is cut only between characters: it is formatted with one
// byte to spare, so that a two-byte character across the limit is seen whole and left out.
void printMessage(int32_t level, const char* format, ...) {
    char formatted[257];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    if (length < 0)
        return;
    // Measured with strlen because vsnprintf returns the untruncated length: 300 for a text of
    // which only 256 bytes are held here.
    const std::string_view whole(formatted, std::strlen(formatted));
    const std::string text(whole.substr(0, qvtext::cutAtBoundary(whole, 255)));
    if (level == 0 || level == 1)
        qvmsgbox::show(text.c_str(), kEngineBoxTitle, QV_MB_OK);
}

// ---- Texts and Basic strings -----------------------------------------------------------------

void copyText(char* destination, const char* source, std::size_t size) {
    if (!destination || size == 0)
        return;
    if (!source) {
        destination[0] = '\0';
        return;
    }
    // Looks one byte past what fits, so a character across the limit is seen whole. With size 4
    // and "ab" plus a two-byte character, 4 bytes are seen and 2 are kept.
    const std::string_view text(source, strnlen(source, size));
    const std::size_t n = qvtext::cutAtBoundary(text, size - 1);
    // memmove, because source and destination may overlap.
    std::memmove(destination, source, n);
    destination[n] = '\0';
}

char* duplicateText(const char* text) {
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text);
    // Null here means no memory, which the caller cannot tell from a null input; the copy is
    // released with delete[].
    char* copy = new (std::nothrow) char[n + 1];
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

// Two-byte characters are compared as they are, so that a trail byte in 'A'..'Z' is not folded.
int32_t startsWithNoCase(const char* prefix, const char* text) {
    if (!prefix)
        return 1;
    if (!text)
        return *prefix ? 0 : 1;
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const auto* p = reinterpret_cast<const unsigned char*>(prefix);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // A lone lead byte at the end of the prefix falls through to the single-byte comparison.
        if (qvtext::isLeadByte(*p) && p[1]) {
            // The order matters: if the text has ended, its terminator differs from p[0] and t[1]
            // is not read.
            if (t[0] != p[0] || t[1] != p[1])
                return 0;
            p += 2;
            t += 2;
            continue;
        }
        if (!*t || fold(*p) != fold(*t))
            return 0;
        ++p;
        ++t;
    }
    return 1;
}

int32_t isAsciiText(const char* text) {
    if (!text)
        return 1;
    // Read as unsigned, since a signed char would never reach 0x80.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80)
            return 0;
    return 1;
}

int32_t setBasicString(QvBasicString* target, const char* text) {
    if (!target)
        return 0;
    const char* bytes = text ? text : "";
    // The copy is made before the old string is freed, so the text may lie inside the caller's own
    // string.
    QvBasicString s = qvAllocBasicString(bytes, uint32_t(std::strlen(bytes)));
    if (!s) {
        setEngineError(kErrMemory);
        return 0;
    }
    qvFreeBasicString(*target);
    *target = s;
    return 1;
}

// The pointer is into the caller's string and is valid only until that string is freed or
// replaced.
const char* basicText(const QvBasicString* s) {
    return s && *s ? *s : "";
}
