// Wave sounds of the engine on SDL2 audio. A sound plays on its own while the caller goes on, or
// to its end before the call returns; a new asynchronous sound replaces the one playing. Where
// no audio device exists, the sound is read and timed but nothing is heard, and no error shows.
#pragma once

#include <cstdint>

namespace qvsound {

// Reads the WAV file and starts it. With wait false the call returns at once; with wait true it
// returns when the sound has ended. False when the file cannot be read as a WAV file.
bool playWave(const char* fileName, bool wait);
// Stops every sound and closes the audio device (at engine end).
void stopAll();
// True while an asynchronous sound is still playing.
bool isPlaying();

} // namespace qvsound
