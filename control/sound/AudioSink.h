#pragma once
// Where played sound goes: 8-bit mu-law mono at a chosen rate (bytes per
// second = samples per second). The QAudioSink one plays it, the fake one
// keeps it and plays it on a virtual clock. Every call may come from any
// thread; implementations lock what they share.
#include <cstddef>
#include <cstdint>

namespace mk::sound {

// Results: 0, or a sound-device number the control's result texts know.
enum : int32_t {
    kSinkOk = 0,
    kSinkError = 1,          // the device failed
    kSinkNoDevice = 2,       // no sound output at all
    kSinkInvalidHandle = 5,  // not open
    kSinkNoMemory = 7,
    kSinkBadFormat = 32,     // the device cannot play this rate
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Opens the output, running and empty. A second open closes the first.
    virtual int32_t open(uint32_t sampleRate) = 0;
    // Queues sound after what is queued. The sink keeps its own copy.
    virtual int32_t write(const uint8_t* data, size_t count) = 0;
    virtual int32_t pause() = 0;
    virtual int32_t resume() = 0;
    // Drops everything queued and starts counting from 0 again.
    virtual int32_t reset() = 0;
    virtual int32_t close() = 0;
    virtual bool isOpen() = 0;
    // Bytes written since the open or the last reset that have been heard.
    virtual uint64_t bytesPlayed() = 0;
};

} // namespace mk::sound
