#pragma once
// The length of a voice file, by the one rule for a message the unit plays
// (sound/MessageWave.h).
#include <QString>

#include <cstdint>
#include <span>

// Sample count ("fact") of a voice file the unit plays. 0 when the file is
// missing, of another kind, or cut short; -1 when it cannot be read (a
// folder, no access) or its count cannot be represented. Divide by 8 for
// milliseconds.
long gfnlGetWaveLength(const QString& sPath);
// The same rule for a voice file's bytes in memory.
long gfnlGetWaveLength(std::span<const std::uint8_t> bytes);
