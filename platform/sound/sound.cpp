#include "sound/sound.h"

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace qvsound {
namespace {

// One sound at a time, as the system's call plays them: a new sound stops the one before.
struct Player {
    std::mutex lock;
    bool audioTried = false;
    bool audioReady = false;
    SDL_AudioDeviceID device = 0;
    // Without a device a sound is only timed, so that a waiting play still lasts its length.
    std::chrono::steady_clock::time_point silentEnd{};
};

Player& player() {
    static Player p;
    return p;
}

bool ensureAudio(Player& p) {
    if (!p.audioTried) {
        p.audioTried = true;
        p.audioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return p.audioReady;
}

void closeDevice(Player& p) {
    if (p.device != 0) {
        SDL_ClearQueuedAudio(p.device);
        SDL_CloseAudioDevice(p.device);
        p.device = 0;
    }
}

double lengthSeconds(const SDL_AudioSpec& audio, Uint32 bytes) {
    const int frameBytes = (SDL_AUDIO_BITSIZE(audio.format) / 8) * audio.channels;
    if (frameBytes <= 0 || audio.freq <= 0)
        return 0.0;
    return static_cast<double>(bytes / frameBytes) / audio.freq;
}

} // namespace

bool playWave(const char* fileName, bool wait) {
    if (fileName == nullptr || fileName[0] == '\0')
        return false;
    Player& p = player();
    std::unique_lock<std::mutex> guard(p.lock);

    // SDL reads WAV files without a device, so a bad file fails the same way everywhere.
    SDL_AudioSpec audio{};
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    ensureAudio(p);
    if (SDL_LoadWAV(fileName, &audio, &samples, &bytes) == nullptr)
        return false;
    const double seconds = lengthSeconds(audio, bytes);

    closeDevice(p);
    p.silentEnd = {};
    if (p.audioReady) {
        SDL_AudioSpec wanted = audio;
        wanted.callback = nullptr;
        wanted.userdata = nullptr;
        p.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (p.device != 0 && SDL_QueueAudio(p.device, samples, bytes) != 0)
            closeDevice(p);
        if (p.device != 0)
            SDL_PauseAudioDevice(p.device, 0);
    }
    SDL_FreeWAV(samples);

    if (p.device == 0)
        p.silentEnd = std::chrono::steady_clock::now() +
                      std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
    if (!wait)
        return true;

    // To the end: until the device has taken every queued byte, then the time one device
    // buffer needs to be heard.
    if (p.device != 0) {
        const SDL_AudioDeviceID device = p.device;
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6)) +
                           std::chrono::seconds(2);
        while (SDL_GetQueuedAudioSize(device) > 0 && std::chrono::steady_clock::now() < limit) {
            guard.unlock();
            SDL_Delay(5);
            guard.lock();
            if (p.device != device)
                return true; // stopped meanwhile
        }
        SDL_Delay(20);
        closeDevice(p);
    } else {
        const auto end = p.silentEnd;
        guard.unlock();
        std::this_thread::sleep_until(end);
        guard.lock();
        p.silentEnd = {};
    }
    return true;
}

bool isPlaying() {
    Player& p = player();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.device != 0)
        return SDL_GetQueuedAudioSize(p.device) > 0;
    return std::chrono::steady_clock::now() < p.silentEnd;
}

void stopAll() {
    Player& p = player();
    std::lock_guard<std::mutex> guard(p.lock);
    closeDevice(p);
    p.silentEnd = {};
    if (p.audioReady)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    p.audioTried = false;
    p.audioReady = false;
}

} // namespace qvsound
