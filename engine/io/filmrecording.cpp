// Film recording: one film at a time, written frame by frame from the frames a host puts into
// the frame hand-over. The first frame, already there when recording starts, fixes the frame
// size and pixel format. A host's compression hook asks the user how the frames are stored
// (as they are, or as Motion JPEG) and may let the user cancel.
#include "io/filmrecording.h"

#include "avi/avi.h"
#include "io/framehandover.h"

#include <memory>

namespace {

struct CompressionHook {
    QvCompressionHook hook = nullptr;
    void* user = nullptr;
};

CompressionHook& compressionHook() {
    static CompressionHook h;
    return h;
}

// The state of the one recording: the film being written, whether the compression choice was
// cancelled (nothing is written then), the layout of the first frame and the next frame number.
struct Recording {
    std::unique_ptr<qvavi::Writer> writer;
    bool cancelled = false;
    HandoverFrame layout;
    int64_t nextFrame = 0;
};

Recording& recording() {
    static Recording r;
    return r;
}

} // namespace

void setCompressionHook(QvCompressionHook hook, void* user) {
    compressionHook() = {hook, user};
}

int32_t startAviRecording(const char* path, int32_t rate) {
    Recording& r = recording();
    if (r.writer || r.cancelled || rate < 1 || path[0] == '\0')
        return kErrAviStart;
    const std::shared_ptr<const HandoverFrame> frame = currentFrame();
    if (!frame)
        return kErrAviStart;

    // The choice comes first: it decides how the film is laid out. A cancelled choice records
    // nothing, and the routines answer as for a started film until it is terminated.
    QvVideoCompression chosen{QV_VIDEO_UNCOMPRESSED, 75};
    const CompressionHook& choice = compressionHook();
    if (choice.hook && choice.hook(frame->width, frame->height, int32_t(frame->bitCount), &chosen,
                                   choice.user) == 0) {
        r.cancelled = true;
        return 1;
    }
    if (chosen.codec != QV_VIDEO_UNCOMPRESSED && chosen.codec != QV_VIDEO_MJPEG)
        return kErrAviStart;

    qvavi::StreamFormat format;
    format.width = frame->width;
    format.height = frame->height;
    format.rate = uint32_t(rate);
    format.bitmapInfo = frame->format;
    format.frameBytes = uint32_t(frame->bits.size());
    if (chosen.codec == QV_VIDEO_MJPEG) {
        format.compression = qvavi::Compression::MotionJpeg;
        format.quality = chosen.quality;
    }
    auto writer = std::make_unique<qvavi::Writer>();
    if (!writer->open(path, format))
        return kErrAviStart;
    r.writer = std::move(writer);
    r.layout = *frame;
    r.layout.bits.clear();
    r.nextFrame = 0;
    return 0;
}

int32_t writeAviFrame(int32_t frameNumber) {
    Recording& r = recording();
    if (!r.writer || r.cancelled || frameNumber < r.nextFrame)
        return kErrAviFrame;
    const std::shared_ptr<const HandoverFrame> frame = currentFrame();
    if (!frame || !frame->sameLayout(r.layout))
        return kErrAviFrame;
    // Frame numbers left out hold the picture before them, as empty frames.
    const int64_t skipped = frameNumber - r.nextFrame;
    if (!r.writer->roomFor(uint64_t(skipped)))
        return kErrAviFrame;
    for (int64_t i = 0; i < skipped; ++i) {
        if (!r.writer->writeEmptyFrame())
            return kErrAviFrame;
    }
    if (!r.writer->writeFrame(frame->bits.data(), frame->bits.size()))
        return kErrAviFrame;
    r.nextFrame = int64_t(frameNumber) + 1;
    return 0;
}

int32_t finishAviRecording() {
    Recording& r = recording();
    std::unique_ptr<qvavi::Writer> writer = std::move(r.writer);
    const bool cancelled = r.cancelled;
    r = Recording{};
    // A cancelled film leaves nothing behind; a started one keeps the frames written so far.
    if (writer && !cancelled && !writer->finish())
        return kErrAviFrame;
    return 0;
}
