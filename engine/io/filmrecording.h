// Film recording (filmrecording.cpp): one film at a time, written frame by frame from the frame
// hand-over. The routines return their codes without reporting them.
#pragma once

#include "vendra.h"

#include <cstdint>

// The codes of a refused start and of a frame or film that cannot be written.
enum AviError : int32_t {
    kErrAviStart = -2800,
    kErrAviFrame = -2801,
};

// The host's hook that chooses the compression when recording starts; null for none.
void setCompressionHook(QvCompressionHook hook, void* user);
// Starts the film at path with rate frames a second from the frame put last: 0; 1 when the
// host's choice was cancelled (nothing is recorded then until the film is finished);
// kErrAviStart while a film runs, for a rate below 1, an empty path, no frame, an unknown
// codec or a file that cannot be made.
int32_t startAviRecording(const char* path, int32_t rate);
// Writes the frame put last as frame number frameNumber, numbers left out holding the picture
// before them; 0 or kErrAviFrame.
int32_t writeAviFrame(int32_t frameNumber);
// Ends the film, also after a cancel or a failure and without a start: 0, or kErrAviFrame when
// the finished film could not be written.
int32_t finishAviRecording();
