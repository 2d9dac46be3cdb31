#pragma once
// Message playback of the control module: one player per process, shared by
// every control instance, as the module's action mode is.
#include <cstdint>
#include <memory>

namespace mk::sound {
class AudioSink;
class Clock;
class MessageBlockSource;
} // namespace mk::sound

namespace mk {

// Opens the output at `speed`, plays `channel` and waits (running the host's
// events) until it has ended or been stopped, then closes the output.
int32_t playbackPlay(int channel, int speed);
// Stops a running playback and closes the output; the close's code.
int32_t playbackStop();
// Pauses or resumes; `pausedNow` tells which, on success.
int32_t playbackPause(bool& pausedNow);
// Ends whatever plays, as when a control goes away.
void playbackAbort();

// Figures of the running playback, ms.
int32_t playbackLengthMs();
int32_t playbackPlayedMs();

// Tests: play through these instead of the system's sound output, clock
// and card reader. Null arguments put the system's back.
void usePlaybackDevices(std::unique_ptr<sound::AudioSink> sink, std::unique_ptr<sound::Clock> clock,
                        std::unique_ptr<sound::MessageBlockSource> card);

} // namespace mk
