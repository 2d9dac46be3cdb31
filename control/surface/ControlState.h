#pragma once
// State of the control module, one per process and shared by every control
// instance, and the rules that decide what a call may do in it.
#include "surface/CardBackend.h"

#include <cstdint>
#include <memory>

namespace mk {

// ActionMode values.
enum ActionMode : int32_t {
    amIdle = 0,
    amErasing = 1,
    amWriting = 2,
    amReading = 3,
    amPlaying = 4,
    amPaused = 5,
    amFormatting = 6,
    amRepairing = 7,
    amFiring = 9,  // StatusChange is being handled
};

inline constexpr int32_t kNoCardStatus = 101;
inline constexpr int32_t kBusyBase = 700;
inline constexpr int32_t kBadChannelCode = 201;
inline constexpr int32_t kRepairFailedCode = 108;
inline constexpr int32_t kMinInterval = 250;

struct ControlModule {
    int32_t actionMode = amIdle;
    int32_t position = 0;
    int32_t length = 0;
    // Card status poll debounce.
    int32_t siMode = 0;
    int32_t slBefore = kNoCardStatus;
    // Playback figures (ms): message length and time played.
    int32_t playLength = 0;
    int32_t playPosition = 0;
    // Control instances alive, and those that want the standby guard.
    int instances = 0;
    int guardWanted = 0;
    std::unique_ptr<CardBackend> backend;
    // Runs the host's events inside long operations; empty means Qt's own.
    std::function<void()> pump;
};

// The process's one module. Created on first use.
ControlModule& controlModule();
// Tests: back to the state of a freshly loaded module, with `backend` (or
// the environment's when null) as the card.
void resetControlModule(std::unique_ptr<CardBackend> backend = nullptr);

// A card method may start only when nothing else runs (or from inside a
// StatusChange handler); else it answers 700 + the mode.
inline bool admitsCardMethod(int32_t mode) { return mode == amIdle || mode == amFiring; }
inline bool admitsPlaybackMethod(int32_t mode)
{
    return mode == amIdle || mode == amPlaying || mode == amPaused || mode == amFiring;
}
inline int32_t busyCode(int32_t mode) { return kBusyBase + mode; }
inline bool isValidChannel(int channel) { return channel >= 1 && channel <= 96; }
// Interval puts: anything below 250 ms (0 and negatives included) is 250.
inline int32_t clampInterval(int32_t ms) { return ms < kMinInterval ? kMinInterval : ms; }

// Firmware word to text: 0x0123 gives "1.23", 0 gives "-.--".
QString firmwareText(uint16_t version);

// Playing time in ms of the whole blocks `byteCount` bytes occupy, at
// 8 bytes per ms; -1 for a count <= 0 or an unknown block size.
int32_t byteToTime(int32_t byteCount, uint32_t bytesPerBlock);

// One step of the card status poll debounce. `probe` is the identify
// result of this tick; `deep` runs the deep verification (only with
// AutoRead). Returns true when `newStatus` is confirmed and must be reported.
struct PollInput {
    int32_t cardStatus;
    int32_t probe;
    bool autoRead;
};
bool pollStep(ControlModule& m, const PollInput& in, const std::function<int32_t()>& deep,
              int32_t& newStatus);

} // namespace mk
