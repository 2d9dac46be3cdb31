#pragma once
// The system's sound output through Qt Multimedia: mu-law is decoded to
// 16-bit PCM and pushed to a QAudioSink that lives on a thread of its own,
// so the control's feeder thread and its UI thread can both call in.
// Without a sound device open() answers kSinkNoDevice.
#include "sound/AudioSink.h"

#include <memory>

namespace mk::sound {

class QtAudioSink : public AudioSink {
public:
    QtAudioSink();
    ~QtAudioSink() override;

    int32_t open(uint32_t sampleRate) override;
    int32_t write(const uint8_t* data, size_t count) override;
    int32_t pause() override;
    int32_t resume() override;
    int32_t reset() override;
    int32_t close() override;
    bool isOpen() override;
    uint64_t bytesPlayed() override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace mk::sound
