#pragma once
// The voice-file rule of the settings program over the shared RIFF reader.
#include <QString>

#include <cstdint>
#include <span>

// Sample count of a voice file the unit can play: RIFF WAVE whose first chunk
// is "fmt " (mu-law, 1 channel, 8000 Hz, 8 bits) and which holds a "fact"
// chunk in its first 65536 bytes. 0 when the file is missing, of another
// kind, or cut short; -1 when it cannot be read (a folder, no access) or its
// count cannot be represented. Divide by 8 for milliseconds.
long gfnlGetWaveLength(const QString& sPath);
// The same rule for a voice file's bytes in memory.
long gfnlGetWaveLength(std::span<const std::uint8_t> bytes);
