// Entry of the sound output module: the QAudioSink output behind the plain
// AudioSink interface, created by name after the module is loaded.
#include "sound/QtAudioSink.h"

extern "C" __attribute__((visibility("default"))) mk::sound::AudioSink* mkCreateSystemSink()
{
    return new mk::sound::QtAudioSink;
}
