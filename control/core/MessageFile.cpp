/*
 * Sorts message files by extension, finds or builds the WAV wrapping of message bytes, and turns
 * S-record text into a flat byte image. Both hex readers split their input into lines and feed
 * them to one HexImage, which keeps the running address and size and hands bytes to a sink. One
 * reader collects the image in a vector, the other streams it from a FILE to the caller's sink.
 * Either stops at the first line that does not return Ok, or after an S8 record.
 */
#include "core/MessageFile.h"

#include "sound/MessageWave.h"
#include "sound/RiffWriter.h"
#include "core/ByteOrder.h"

#include <algorithm>

#include <cctype>
#include <cstring>

namespace pld {

MessageExt messageExtension(const std::string& fileName)
{
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return MessageExt::None;
    std::string ext = fileName.substr(dot + 1);
    for (auto& c : ext)
        c = char(std::toupper(uint8_t(c)));
    if (ext == "WAV")
        return MessageExt::Wav;
    if (ext == "DAT")
        return MessageExt::Dat;
    if (ext == "BIN")
        return MessageExt::Bin;
    if (ext == "HEX")
        return MessageExt::Hex;
    return MessageExt::None;
}

bool acceptMessageWav(const std::vector<uint8_t>& f, size_t& dataOffset, uint32_t& dataLength)
{
    uint64_t offset = 0;
    if (!acceptMessageWav(mk::sound::BufferSource(f), offset, dataLength))
        return false;
    // The outputs are set only on success. The offset lies within a buffer in memory, so it fits
    // size_t.
    dataOffset = size_t(offset);
    return true;
}

std::vector<uint8_t> messageWavHeader(uint32_t n)
{
    // The writer's layout with the sizes of n bytes, without the bytes.
    std::vector<uint8_t> w = mk::sound::makeMuLawWave({});
    // RIFF chunks are padded to an even length, and the pad byte counts in the outer size but not
    // in the chunk's own. For n = 5 the field at 4 holds 58 - 8 + 6 = 56, while those at 46 and 54
    // hold 5.
    const uint32_t padded = n + (n & 1);
    writeU32le(&w[4], uint32_t(w.size()) - 8 + padded);
    writeU32le(&w[46], n);
    writeU32le(&w[54], n);
    return w;
}

bool acceptMessageWav(const mk::sound::ByteSource& f, uint64_t& dataOffset, uint32_t& dataLength)
{
    const auto message = mk::sound::playableMessage(mk::sound::readRiff(f));
    if (!message)
        return false;
    dataOffset = message->dataOffset;
    dataLength = message->dataLength;
    return true;
}

std::vector<uint8_t> makeMessageWav(const uint8_t* data, uint32_t n)
{
    return mk::sound::makeMuLawWave({data, n});
}

uint8_t pldHexToByte(char high, char low)
{
    // Letters of either case work, since the mask drops the case bit: 'A' is 0x41 - 7 = 0x3A and
    // 'a' is 0x61 - 7 = 0x5A, both giving 10. Other characters also give some nibble, so pairAt
    // tests for hex digits first.
    auto nib = [](char c) { return uint8_t((uint8_t(c) > '9' ? uint8_t(c) - 7 : uint8_t(c)) & 0x0F); };
    return uint8_t(nib(high) << 4 | nib(low));
}

namespace {
// One S-record line to image bytes, in file order with 0xFF gaps.
class HexImage {
public:
    HexImage(uint64_t limit, const HexSink& sink) : limit_(limit), sink_(sink) {}
    uint64_t size() const { return size_; }
    bool ended() const { return ended_; }

    // Takes one line without its newline and may shorten it by a trailing carriage return. Lines
    // with no record, and record types other than S2 and S8, are passed over with Ok.
    HexResult line(std::string& line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 255)
            return HexResult::Malformed;
        size_t s = line.find('S');
        if (s == std::string::npos || s + 1 >= line.size())
            return HexResult::Ok;
        char type = line[s + 1];
        if (type == '8') {
            ended_ = true;
            return HexResult::Ok;
        }
        if (type != '2')
            return HexResult::Ok;
        auto pairAt = [&](size_t at, uint8_t& out) {
            if (at + 2 > line.size() || !std::isxdigit(uint8_t(line[at])) || !std::isxdigit(uint8_t(line[at + 1])))
                return false;
            out = pldHexToByte(line[at], line[at + 1]);
            return true;
        };
        uint8_t count, a2, a1, a0;
        if (!pairAt(s + 2, count) || count < 4 || !pairAt(s + 4, a2) || !pairAt(s + 6, a1) || !pairAt(s + 8, a0))
            return HexResult::Malformed;
        // The count covers three address bytes and a checksum besides the data, so a count of 0x14
        // means 16 data bytes.
        const uint32_t dataCount = count - 4u;
        if (s + 10 + 2 * size_t(dataCount) > line.size())
            return HexResult::Malformed;
        uint8_t data[255];
        for (uint32_t i = 0; i < dataCount; ++i)
            if (!pairAt(s + 10 + 2 * i, data[i]))
                return HexResult::Malformed;
        const uint32_t address = uint32_t(a2) << 16 | uint32_t(a1) << 8 | a0;
        if (address < 0x10000)
            return HexResult::Ok;
        // The first record sets the start, so nothing is filled before it. 16 bytes at 0x10000
        // followed by a record at 0x10020 produce 16 bytes of 0xFF. A record at a lower address
        // than expected is simply appended.
        if (started_ && address > next_) {
            // The gap is checked against the limit before it is produced.
            uint64_t gap = address - next_;
            if (size_ + gap > limit_)
                return HexResult::TooLarge;
            static const std::vector<uint8_t> fill(4096, 0xFF);
            while (gap) {
                size_t n = size_t(std::min<uint64_t>(gap, fill.size()));
                if (!emit(fill.data(), n))
                    return HexResult::SinkFailed;
                gap -= n;
            }
        }
        if (size_ + dataCount > limit_)
            return HexResult::TooLarge;
        if (dataCount && !emit(data, dataCount))
            return HexResult::SinkFailed;
        // After a step backwards this moves back too, so the next forward jump is measured from
        // the latest record, not from the highest address seen.
        next_ = address + dataCount;
        started_ = true;
        return HexResult::Ok;
    }

private:
    bool emit(const uint8_t* p, size_t n)
    {
        size_ += n;
        return sink_(p, n);
    }
    uint64_t limit_;
    // Held by reference: the sink has to outlive the HexImage, as it does in both readers below.
    const HexSink& sink_;
    uint64_t size_ = 0;
    uint32_t next_ = 0;
    bool started_ = false;
    bool ended_ = false;
};
} // namespace

// Replaces the contents of image. When a later line fails, the bytes of the lines before it remain
// there, so only an Ok result means a complete image.
HexResult parseHexImage(const std::vector<uint8_t>& text, uint64_t limit, std::vector<uint8_t>& image)
{
    image.clear();
    HexSink sink = [&](const uint8_t* p, size_t n) {
        image.insert(image.end(), p, p + n);
        return true;
    };
    HexImage hex(limit, sink);
    size_t pos = 0;
    while (pos < text.size() && !hex.ended()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n')
            ++end;
        std::string line(reinterpret_cast<const char*>(text.data()) + pos, end - pos);
        pos = end + 1;
        if (const HexResult r = hex.line(line); r != HexResult::Ok)
            return r;
    }
    return HexResult::Ok;
}

HexResult readHexImage(std::FILE* text, uint64_t limit, const HexSink& sink, uint64_t& size)
{
    HexImage hex(limit, sink);
    std::string line;
    int c = 0;
    while (!hex.ended() && c != EOF) {
        line.clear();
        // A line is kept only up to one character past what a record may hold.
        while ((c = std::fgetc(text)) != EOF && c != '\n')
            if (line.size() < 257)
                line.push_back(char(c));
        // A last line without a newline still goes through the parser; only an empty remainder
        // ends the loop here.
        if (c == EOF && line.empty())
            break;
        HexResult r = hex.line(line);
        // Set before the result is tested, so the caller has the count on a failure as well.
        size = hex.size();
        if (r != HexResult::Ok)
            return r;
    }
    size = hex.size();
    return HexResult::Ok;
}

} // namespace pld
