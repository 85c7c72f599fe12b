// Colour files (".qzc"): the modeller's BMP sample picture with one colour's data appended, so
// that any picture viewer shows the colour and the engine reads it back from behind the picture.
#include "io/colorfile.h"

#include "base/filestream.h"
#include "io/fileheader.h"
#include "model/engine.h"

#include "vendra.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kColourFileFormat = 10;
// Colour names are short; a longer length in a file is damage, not a name.
constexpr int32_t kMaxColourNameLength = 4096;

} // namespace

int32_t saveColourFile(const char* fileName, int32_t offset, const ColorRecord* record,
                       const char* name) {
    if (!record)
        return setEngineError(kErrBadIndex);
    // Appending: everything goes behind the picture whatever the offset says.
    Qvc_FileStream stream(fileName, "ab");
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    if (stream.seek(offset, 0) < 0)
        return kErrSeek; // reported by the stream
    const auto header = currentFileHeader();
    const char* text = name;
    const int32_t length = int32_t(std::strlen(text));
    int32_t written = stream.write(header.data(), 1, kFileHeaderSize);
    if (written >= 0)
        written = stream.writeInt32(kColourFileFormat);
    if (written >= 0)
        written = stream.write(record, int32_t(sizeof(ColorRecord)), 1);
    if (written >= 0)
        written = stream.writeInt32(length);
    if (written >= 0 && length > 0)
        written = stream.write(text, 1, length);
    if (written < 0)
        return kErrWrite; // reported by the stream
    if (std::fflush(stream.file()) != 0)
        return setEngineError(kErrWrite);
    clearEngineError();
    return written;
}

int32_t loadColourFile(const char* fileName, int32_t offset, ColorRecord* record,
                       std::string& name) {
    if (!record)
        return setEngineError(kErrBadIndex);
    Qvc_FileStream stream(fileName, "rb");
    if (!stream.isOpen())
        return setEngineError(kErrOpen);
    if (stream.seek(offset, 0) < 0)
        return kErrSeek; // reported by the stream
    // Neither the header text nor the format number decides anything: any product's file loads.
    if (stream.seek(kFileHeaderSize, 1) < 0)
        return kErrSeek;
    int32_t format = 0, length = 0;
    ColorRecord read{};
    if (stream.readInt32(format) < 0 || stream.read(&read, int32_t(sizeof read), 1, 0) < 0 ||
        stream.readInt32(length) < 0)
        return kErrRead; // reported by the stream
    if (length < 0 || length > kMaxColourNameLength || length > stream.remainingBytes())
        return setEngineError(kErrRead);
    std::vector<char> text(std::size_t(length) + 1, '\0');
    if (length > 0 && stream.read(text.data(), 1, length, 0) < 0)
        return kErrRead;
    *record = read;
    name = text.data();
    clearEngineError();
    return length;
}
