#pragma once
// Plays a WAV file from disk through a sound output: open, play, stop,
// position, length, mode, and completion found by a periodic status step.
// The screens use it through WavePlayer (Qt), which runs the step every
// 250 ms; this part has no Qt so tests drive it directly.
#include "sound/AudioSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mk::sound {

// Results besides 0 and the output's own (1-99): the control's file codes.
enum : int32_t {
    kWaveFileMissing = 301,   // missing, a folder, or unreadable
    kWaveFileFormat = 306,    // not a WAV this player can play
};

class WaveFilePlayer {
public:
    // Device modes, numbered as the screens test them (526 playing).
    enum Mode : int32_t {
        kModeNotReady = 524,   // nothing open
        kModeStopped = 525,
        kModePlaying = 526,
    };

    explicit WaveFilePlayer(AudioSink& sink) : sink_(sink) {}
    ~WaveFilePlayer() { close(); }
    WaveFilePlayer(const WaveFilePlayer&) = delete;
    WaveFilePlayer& operator=(const WaveFilePlayer&) = delete;

    // Reads the file and opens the output at its rate. Plays 8-bit mono
    // mu-law at any rate; anything else is kWaveFileFormat.
    int32_t open(const std::string& path);
    int32_t play(int32_t fromMs = 0);
    int32_t stop();
    void close();

    bool isOpen() const { return open_; }
    int32_t mode();
    int32_t lengthMs() const;
    int32_t positionMs();
    // The periodic status step: true once, when a play has reached its end
    // (the player is then stopped at the end).
    bool tick();

private:
    int32_t bytesToMs(uint64_t bytes) const;

    AudioSink& sink_;
    bool open_ = false;
    bool playing_ = false;
    uint32_t rate_ = 0;
    std::vector<uint8_t> data_;
    uint64_t from_ = 0;       // byte the running play started at
    uint64_t stoppedAt_ = 0;  // position while not playing
};

} // namespace mk::sound
