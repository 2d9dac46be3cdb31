#pragma once
// The message file formats: the control's WAV acceptance rule and writer
// (over the shared RIFF reader and writer), the hex program image and the
// file-name extension rule.
#include <cstdint>
#include <string>
#include <vector>

namespace pld {

enum class MessageExt { None, Wav, Dat, Bin, Hex };
MessageExt messageExtension(const std::string& fileName);

// Accepts RIFF WAVE, mu-law, 8000 Hz, 8-bit, mono (a chunk of another id may
// sit between "fmt " and "fact"/"data"; "data" must follow "fact"). Every
// size is checked against the file. False: not such a file.
bool acceptMessageWav(const std::vector<uint8_t>& file, size_t& dataOffset, uint32_t& dataLength);

// The WAV file the control writes for n message bytes.
std::vector<uint8_t> makeMessageWav(const uint8_t* data, uint32_t n);

uint8_t pldHexToByte(char high, char low);

// Motorola S-record program image: S2 data at or above 0x10000 in file
// order, gaps filled with 0xFF, S8 ends. False on a malformed record (a line
// over 255 characters, a count running past its line, a non-hex digit).
bool parseHexImage(const std::vector<uint8_t>& text, std::vector<uint8_t>& image);

} // namespace pld
