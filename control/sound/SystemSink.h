#pragma once
// The system's sound output. Qt Multimedia and the sound stack behind it
// live in a module of their own (mk_sound_output), loaded the first time
// something is played, so that nothing that never plays pays for them.
#include "sound/AudioSink.h"

#include <memory>

namespace mk::sound {

// A sink that loads the module at its first open(); without the module, or
// without a sound device, open() answers kSinkNoDevice.
std::unique_ptr<AudioSink> makeSystemSink();

// Whether the module has been loaded in this process.
bool systemSinkLoaded();

} // namespace mk::sound
