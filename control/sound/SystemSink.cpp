#include "sound/SystemSink.h"

#include "common/ModuleLoader.h"

#include <mutex>

namespace mk::sound {

namespace {

constexpr const char* kModule = "libmk_sound_output.so";
using Create = AudioSink* (*)();

// Process-wide, as the loaded module is: it is loaded at the first open and
// stays for the life of the process, so nothing resets these. A module that
// cannot be loaded is not looked for again: there is no sound.
std::once_flag g_once;
Create g_create = nullptr;

// The module lies beside the library or program this code is part of.
void load() { g_create = reinterpret_cast<Create>(mk::loadModuleEntry(kModule, "mkCreateSystemSink")); }

class LazySink : public AudioSink {
public:
    int32_t open(uint32_t sampleRate) override
    {
        if (!real_) {
            std::call_once(g_once, load);
            if (g_create)
                real_.reset(g_create());
        }
        return real_ ? real_->open(sampleRate) : kSinkNoDevice;
    }
    int32_t write(const uint8_t* data, size_t count) override
    {
        return real_ ? real_->write(data, count) : kSinkInvalidHandle;
    }
    int32_t pause() override { return real_ ? real_->pause() : kSinkInvalidHandle; }
    int32_t resume() override { return real_ ? real_->resume() : kSinkInvalidHandle; }
    int32_t reset() override { return real_ ? real_->reset() : kSinkInvalidHandle; }
    int32_t close() override { return real_ ? real_->close() : kSinkInvalidHandle; }
    bool isOpen() override { return real_ && real_->isOpen(); }
    uint64_t bytesPlayed() override { return real_ ? real_->bytesPlayed() : 0; }

private:
    std::unique_ptr<AudioSink> real_;
};

} // namespace

std::unique_ptr<AudioSink> makeSystemSink() { return std::make_unique<LazySink>(); }

bool systemSinkLoaded() { return g_create != nullptr; }

} // namespace mk::sound
