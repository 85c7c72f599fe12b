/*
 * Compresses one bottom-up bitmap to a JPEG picture in memory. encodeJpegFrame() takes size, depth
 * and colour table from the bitmap's header, then has rowToRgb() convert one row at a time for
 * libjpeg, so only a single RGB row is held besides the output. Library errors come back through a
 * long jump and end as a false result.
 */
#include "avi/jpegframe.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace qvavi {

namespace {

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The library's default error handler ends the process: a failure returns to the caller instead.
struct ErrorExit {
    // Has to stay the first member: leave() casts the library's pointer to it back to the whole
    // ErrorExit.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// libjpeg requires that this handler does not return, hence the jump.
void leave(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->back, 1);
}

void quiet(j_common_ptr, int) {}

// Turns one stored row into red, green, blue bytes.
void rowToRgb(const uint8_t* in, int32_t width, uint16_t bitCount, const uint8_t* colours,
              uint32_t colourCount, uint8_t* out) {
    // Depths of 16 bits and more write their colour and continue; the smaller ones only set index
    // and go on to the table lookup below the switch.
    for (int32_t x = 0; x < width; ++x, out += 3) {
        uint32_t index = 0;
        switch (bitCount) {
        case 32:
        case 24: {
            const uint8_t* p = in + std::size_t(x) * (bitCount / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            continue;
        }
        case 16: {
            // Five bits per colour, scaled so that 31 becomes 255; 16 gives 16 * 255 / 31 = 131.
            const uint32_t v = uint32_t(in[2 * x]) | uint32_t(in[2 * x + 1]) << 8;
            out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
            out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
            out[2] = uint8_t((v & 31) * 255 / 31);
            continue;
        }
        case 8:
            index = in[x];
            break;
        case 4:
            // The left pixel of each pair is in the high four bits.
            index = (in[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            break;
        default: // 1
            index = (in[x / 8] >> (7 - x % 8)) & 1;
            break;
        }
        // An index past the end of the colour table gives black instead of reading beyond it.
        if (index < colourCount) {
            const uint8_t* c = colours + 4 * std::size_t(index);
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
}

} // namespace

bool encodeJpegFrame(const std::vector<uint8_t>& bitmapInfo, const uint8_t* bits, int32_t quality,
                     std::vector<uint8_t>& jpeg) {
    jpeg.clear();
    if (!bits || bitmapInfo.size() < 40)
        return false;
    const uint32_t headerBytes = le32(bitmapInfo, 0);
    const int32_t width = int32_t(le32(bitmapInfo, 4));
    const int32_t height = int32_t(le32(bitmapInfo, 8));
    const uint16_t bitCount = uint16_t(bitmapInfo[14] | bitmapInfo[15] << 8);
    // Top-down bitmaps, which have a negative height, are refused here too.
    if (width < 1 || height < 1 || headerBytes < 40 || headerBytes > bitmapInfo.size())
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return false;
    // Counted from the bytes really present, not from the header's own field: 1064 bytes with a
    // 40-byte header give 256 colours.
    const uint32_t colourCount = uint32_t((bitmapInfo.size() - headerBytes) / 4);
    const uint8_t* colours = bitmapInfo.data() + headerBytes;
    // Stored rows are padded to four bytes: 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12
    // bytes.
    const std::size_t rowBytes = ((std::size_t(width) * bitCount + 31) / 32) * 4;
    // Created before setjmp, so that a jump back skips no constructor or destructor.
    std::vector<uint8_t> rgb(std::size_t(width) * 3);

    jpeg_compress_struct info;
    ErrorExit error;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leave;
    error.manager.emit_message = quiet;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The picture's top row is the bitmap's last.
    while (info.next_scanline < info.image_height) {
        // With a height of 480, scanline 0 reads stored row 479.
        const std::size_t stored = std::size_t(height) - 1 - info.next_scanline;
        rowToRgb(bits + stored * rowBytes, width, bitCount, colours, colourCount, rgb.data());
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and length are final only after jpeg_finish_compress; the memory belongs to the
    // caller, so it is copied and then freed.
    jpeg.assign(buffer, buffer + length);
    std::free(buffer);
    return true;
}

} // namespace qvavi
