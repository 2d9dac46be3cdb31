#pragma once
// The file player of the card screen and the folder picker. Both play
// through the system's sound output unless a test has put another there.
#include "sound/AudioSink.h"
#include "sound/WavePlayer.h"

#include <QString>

#include <functional>
#include <memory>

namespace mk::card {

using SoundOutput = std::function<std::unique_ptr<sound::AudioSink>()>;
// Empty: the system's output.
SoundOutput& fileSoundOutput();
sound::WavePlayer* newFilePlayer(QObject* parent);

// Opens and starts a file; 0, or the player's code with the player closed.
int startFile(sound::WavePlayer& player, const QString& path);
// The box for a file that cannot be played.
void showFilePlayError(int code, const QString& caption);

} // namespace mk::card
