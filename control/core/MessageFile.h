#pragma once
// The message file formats: the WAV acceptance and writer
// (over the shared RIFF reader and writer), the hex program image and the
// file-name extension rule.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mk::sound {
class ByteSource;
}

namespace pld {

enum class MessageExt { None, Wav, Dat, Bin, Hex };
MessageExt messageExtension(const std::string& fileName);

// Where the message bytes of a WAV file lie, when it is a message the unit
// plays (mk::sound::playableMessage, the rule the message list uses too).
// False: not such a file.
bool acceptMessageWav(const mk::sound::ByteSource& file, uint64_t& dataOffset, uint32_t& dataLength);
bool acceptMessageWav(const std::vector<uint8_t>& file, size_t& dataOffset, uint32_t& dataLength);

// The 58-byte header of the WAV the control writes for n message bytes.
std::vector<uint8_t> messageWavHeader(uint32_t n);
constexpr uint32_t kMessageWavHeaderSize = 58;

// The WAV file the control writes for n message bytes.
std::vector<uint8_t> makeMessageWav(const uint8_t* data, uint32_t n);

uint8_t pldHexToByte(char high, char low);

enum class HexResult { Ok, Malformed, TooLarge, SinkFailed };

// Motorola S-record program image: S2 data at or above 0x10000 in file
// order, gaps filled with 0xFF, S8 ends. Malformed: a line over 255
// characters, a count running past its line, a non-hex digit. TooLarge: the
// image would pass `limit` bytes; a few records whose addresses jump up and
// down ask for gigabytes of gap, so there is no unbounded form.
HexResult parseHexImage(const std::vector<uint8_t>& text, uint64_t limit, std::vector<uint8_t>& image);

// The same image handed to `sink` piece by piece as the lines are read,
// refused as soon as it would pass `limit` bytes. `size` counts the bytes.
using HexSink = std::function<bool(const uint8_t* data, size_t n)>;
HexResult readHexImage(std::FILE* text, uint64_t limit, const HexSink& sink, uint64_t& size);

} // namespace pld
