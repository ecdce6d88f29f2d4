// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker: one square-wave voice played by SDL's audio thread. The
// program's thread only sets the wanted frequency; without an audio device
// the program goes on silently with the same timing.
//
// While the program idles in a long wait with the speaker silent, the
// program's thread holds the device's lock: the audio thread then sleeps on
// it instead of waking a hundred times a second to render silence. The
// device stays open, so a tone after the rest starts as soon as any other.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/backend.h"

std::atomic<int> speakerFrequency{0};

namespace
{

constexpr int speakerRate = 48000;
// 512 samples at 48 kHz keep the tone within about 11 ms of the program.
constexpr int speakerBufferSamples = 512;
constexpr double rampSeconds = 0.002;

// The last tone must have faded out of the device before the audio thread
// may rest: the ramp takes 2 ms, a buffer about 11 ms.
constexpr uint64_t restAfterSilenceUs = 250000;

struct Speaker {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    SquareVoice voice;    // the audio thread's own once the device runs
    bool resting = false; // the program's thread holds the device's lock
    uint64_t silentSinceUs = 0;
};
Speaker speaker;

void SDLCALL playSpeaker(void *userdata, Uint8 *stream, int length)
{
    auto *voice = static_cast<SquareVoice *>(userdata);
    int requested = speakerFrequency.load(std::memory_order_relaxed);
    fillSquareWave(*voice, requested, reinterpret_cast<int16_t *>(stream), length / 2);
}

} // namespace

void fillSquareWave(SquareVoice &voice, int requested, int16_t *out, int count)
{
    const double rampStep = 1.0 / (rampSeconds * voice.sampleRate);
    const double target = requested > 0 ? 1.0 : 0.0;
    // Above half the sample rate a square wave is noise.
    if (requested > 0) voice.frequency = std::min(requested, voice.sampleRate / 2);
    const double step = static_cast<double>(voice.frequency) / voice.sampleRate;
    for (int i = 0; i < count; ++i) {
        if (voice.gain < target) voice.gain = std::min(target, voice.gain + rampStep);
        if (voice.gain > target) voice.gain = std::max(target, voice.gain - rampStep);
        if (voice.gain <= 0) {
            out[i] = 0;
            voice.phase = 0;
            continue;
        }
        double level = voice.phase < 0.5 ? 1.0 : -1.0;
        out[i] = static_cast<int16_t>(std::lround(level * squareAmplitude * voice.gain));
        voice.phase += step;
        voice.phase -= std::floor(voice.phase);
    }
}

namespace
{

// The sound libraries SDL tries in turn report every missing sound card on
// standard error, which is the terminal the console shows; a machine
// without sound is no fault of the game's, so their reports are dropped.
int silenceStandardError()
{
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
    return saved;
}

void restoreStandardError(int saved)
{
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

bool openSpeakerDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    speaker.voice = SquareVoice{};
    speaker.voice.sampleRate = speakerRate;
    SDL_AudioSpec wanted{};
    wanted.freq = speakerRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = speakerBufferSamples;
    wanted.callback = playSpeaker;
    wanted.userdata = &speaker.voice;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the device, the voice keeps its rate.
    speaker.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (speaker.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(speaker.device, 0);
    return true;
}

} // namespace

void sdlOpenSpeaker()
{
    if (speaker.tried) return;
    speaker.tried = true;
    int saved = silenceStandardError();
    openSpeakerDevice();
    restoreStandardError(saved);
}

void sdlCloseSpeaker()
{
    speakerFrequency.store(0, std::memory_order_relaxed);
    // Closing waits for the audio thread, which must not be left asleep on
    // the lock.
    sdlWakeSpeaker();
    if (speaker.device != 0) SDL_CloseAudioDevice(speaker.device);
    speaker.device = 0;
}

bool sdlSpeakerOpen()
{
    return speaker.device != 0;
}

void sdlRestSpeaker()
{
    if (speaker.device == 0 || speaker.resting) return;
    if (speakerFrequency.load(std::memory_order_relaxed) != 0) return;
    if (sdlMicroseconds() - speaker.silentSinceUs < restAfterSilenceUs) return;
    SDL_LockAudioDevice(speaker.device);
    speaker.resting = true;
}

void sdlWakeSpeaker()
{
    if (!speaker.resting) return;
    speaker.resting = false;
    SDL_UnlockAudioDevice(speaker.device);
}

bool sdlSpeakerResting()
{
    return speaker.resting;
}

void backendToneOn(int frequency)
{
    sdlOpenSpeaker();
    speakerFrequency.store(std::max(frequency, 0), std::memory_order_relaxed);
    sdlWakeSpeaker();
}

void backendToneOff()
{
    speakerFrequency.store(0, std::memory_order_relaxed);
    speaker.silentSinceUs = sdlMicroseconds();
}
