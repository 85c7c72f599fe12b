// The engine's one file abstraction. Every class of the scene model saves and loads its records
// through a stream; the framing operations do nothing here and are given meaning by the block
// stream (blockstream.h), so one save or load routine serves the plain (format 8) and the framed
// (format 9 and later) scene files. The stream also carries the format version, the switch and
// unit with which lengths are converted while a file is read into a part, and the indentation
// state of the VRML text output (base/vrmlstream.h).
#pragma once

#include "vendra.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class Qvc_FileStream {
public:
    // Opens the file by its CP932 name with a C mode string ("rb", "wb", "ab+", "r", "w"). Never
    // fails: the caller tests isOpen() and reports -11 itself. A null name opens nothing.
    Qvc_FileStream(const char* fileName, const char* mode);
    Qvc_FileStream(const Qvc_FileStream&) = delete;
    Qvc_FileStream& operator=(const Qvc_FileStream&) = delete;

    // Virtual operations in their slot order; the block stream overrides each of them.
    virtual ~Qvc_FileStream();
    // count items of size bytes: size × count when all were read, or when flag is not 0 (a short
    // read is then accepted silently); otherwise -12 through setEngineError.
    virtual int32_t read(void* buffer, int32_t size, int32_t count, int32_t flag);
    // size × count when all items were written, else -13 through setEngineError.
    virtual int32_t write(const void* buffer, int32_t size, int32_t count);
    virtual void setVersion(int32_t version);
    // Framing points of a record; nothing in the plain stream. beginBlock and endBlock give 0 or
    // the negative code of a failed write.
    virtual void resync(int32_t flag);
    virtual int32_t beginBlock(int32_t level);
    virtual int32_t endBlock(int32_t level);
    // Names the point reached in a record ("Qvc_Offset::saveFile1"); does nothing in every stream.
    virtual void traceName(const char* text);

    bool isOpen() const { return file_ != nullptr; }
    // The name given at construction, kept only when the file opened (null otherwise).
    const char* fileName() const { return file_ ? fileName_.c_str() : nullptr; }
    // The file for direct stdio use, positioned where the stream's reads have got to; reads of a
    // read-only stream go to the file unbuffered from then on.
    FILE* file() const {
        handOverFile();
        return file_;
    }

    // Origin 0 from the start, 1 from the current position, 2 from the end; the offset, or -14
    // through setEngineError.
    int32_t seek(int32_t offset, int32_t origin);
    // Current position, or -1 without a file.
    int32_t tell() const;
    // Bytes from the current position to the end (0 without a file); loaders check counts and
    // lengths against it before they allocate.
    int64_t remainingBytes() const;

    // Writes the text as it stands; clears the last error; the number of bytes written.
    int32_t writeText(const char* text);

    // 1 when the text occurs in the folder part of the file name (up to and including its last
    // separator), upper-cased for mode 1, lower-cased for mode 2; '/' and '\' compare alike, so
    // "TRY\" matches the folder ".../TRY/". 0 otherwise, and when the name has no folder part.
    int32_t folderContains(const char* text, int32_t caseMode) const;

    int32_t version() const { return version_; }

    // Length conversion while a scene file is read into a part: with convert lengths set, a
    // loader multiplies each length it reads by the unit table entry of the file unit over the
    // entry of the current unit.
    void setConvertLengths(int32_t on) { convertLengths_ = on; }
    int32_t convertLengths() const { return convertLengths_; }
    void setFileUnit(int32_t unit) { fileUnit_ = unit; }
    int32_t fileUnit() const { return fileUnit_; }
    // The factor for lengths read now: 1 unless convert lengths is set.
    float lengthFactor() const;
    float convertLength(float length) const { return length * lengthFactor(); }
    void convertLength(Vector3& v) const;

    // Little-endian fields, one read or write call each (so that the block stream pads each).
    int32_t writeInt32(int32_t value);
    int32_t writeInt16(int16_t value);
    int32_t writeFloat(float value);
    int32_t writeVector(const Vector3& v);
    // On failure the value keeps the bytes that were read over its old ones.
    int32_t readInt32(int32_t& value, int32_t flag = 0);
    int32_t readInt16(int16_t& value, int32_t flag = 0);
    int32_t readFloat(float& value, int32_t flag = 0);
    int32_t readVector(Vector3& v, int32_t flag = 0);

    // Indentation state of the VRML text output (its operations are the VRML stream's).
    int32_t indentDepth() const { return indentDepth_; }
    const char* indentText() const { return hasIndentText_ ? indentText_.c_str() : nullptr; }

protected:
    // The raw transfers of the plain stream, without framing.
    int32_t plainRead(void* buffer, int32_t size, int32_t count, int32_t flag);
    int32_t plainWrite(const void* buffer, int32_t size, int32_t count);
    // Up to `bytes` bytes from the current position without any error report; the number read.
    std::size_t rawRead(void* buffer, std::size_t bytes);
    // Moves to an absolute position without any error report; false when that fails.
    bool rawSeek(int64_t position);

    std::string fileName_;
    FILE* file_ = nullptr;
    int32_t version_ = 0;
    int32_t indentDepth_ = 0;
    std::string indentText_;
    bool hasIndentText_ = false;
    int32_t convertLengths_ = 0;
    int32_t fileUnit_ = 0;

private:
    // A read-only stream reads the file in blocks of its own: loaders read one value at a time
    // and ask for the bytes left before each count, which stdio would serve with a system call
    // each (and a dropped buffer for every seek to the end).
    static constexpr std::size_t kReadBlock = 65536;
    bool buffered() const { return readOnly_ && file_ != nullptr; }
    // The position of the next byte the stream hands out.
    int64_t position() const { return bufferStart_ + bufferAt_; }
    void handOverFile() const;
    // The file's size in bytes, read once (-1 when it cannot be told).
    int64_t fileSize() const;

    mutable bool readOnly_ = false;
    mutable std::unique_ptr<uint8_t[]> block_;
    mutable int64_t bufferStart_ = 0; // file position of block_[0]; the file stands at its end
    mutable std::size_t bufferFill_ = 0, bufferAt_ = 0;
    mutable int64_t fileSize_ = -1;
};

// 1 when the file can be opened for reading (and is not a folder), else 0.
int32_t fileExists(const char* fileName);

// The engine-wide switch of indented VRML output (set from the VRML options' indentation bit).
void setVrmlIndentSwitch(int32_t on);
int32_t vrmlIndentSwitch();

// Little-endian byte order of the files, whatever the host.
void storeLittleEndian32(uint8_t* bytes, uint32_t value);
uint32_t loadLittleEndian32(const uint8_t* bytes);
