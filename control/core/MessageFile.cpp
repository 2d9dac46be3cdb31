#include "MessageFile.h"

#include "RiffReader.h"
#include "RiffWriter.h"

#include <cctype>
#include <cstring>

namespace pld {

MessageExt messageExtension(const std::string& fileName)
{
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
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

// The control's own rule over the shared RIFF reader.
bool acceptMessageWav(const std::vector<uint8_t>& f, size_t& dataOffset, uint32_t& dataLength)
{
    using mk::sound::Chunk;
    const mk::sound::RiffInfo info = mk::sound::readRiff(f);
    if (info.status != mk::sound::RiffStatus::Ok || info.chunks.empty())
        return false;
    const Chunk& fmt = info.chunks.front();
    if (fmt.name() != "fmt " || fmt.size < 16 || fmt.truncated || !info.format)
        return false;
    const mk::sound::WaveFormat& w = *info.format;
    if (w.formatTag != mk::sound::kFormatMuLaw || w.channels != 1 || w.sampleRate != 8000 || w.bitsPerSample != 8)
        return false;
    auto accept = [&](const Chunk& data) {
        if (data.truncated)
            return false;
        dataOffset = size_t(data.dataOffset);
        dataLength = data.size;
        return true;
    };
    for (size_t i = 1; i < info.chunks.size(); ++i) {
        const Chunk& c = info.chunks[i];
        if (c.name() == "data")
            return accept(c);
        if (c.truncated)
            return false;
        if (c.name() == "fact") {
            // Only "data" may follow "fact".
            if (c.available(info.sourceSize) < 4 || i + 1 >= info.chunks.size()
                || info.chunks[i + 1].name() != "data")
                return false;
            return accept(info.chunks[i + 1]);
        }
    }
    return false;
}

std::vector<uint8_t> makeMessageWav(const uint8_t* data, uint32_t n)
{
    return mk::sound::makeMuLawWave({data, n});
}

uint8_t pldHexToByte(char high, char low)
{
    auto nib = [](char c) { return uint8_t((uint8_t(c) > '9' ? uint8_t(c) - 7 : uint8_t(c)) & 0x0F); };
    return uint8_t(nib(high) << 4 | nib(low));
}

bool parseHexImage(const std::vector<uint8_t>& text, std::vector<uint8_t>& image)
{
    image.clear();
    bool started = false;
    uint32_t nextAddress = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n')
            ++end;
        std::string line(reinterpret_cast<const char*>(text.data()) + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 255)
            return false;
        size_t s = line.find('S');
        if (s == std::string::npos || s + 1 >= line.size())
            continue;
        char type = line[s + 1];
        if (type == '8')
            break;
        if (type != '2')
            continue;
        auto pairAt = [&](size_t at, uint8_t& out) {
            if (at + 2 > line.size() || !std::isxdigit(uint8_t(line[at])) || !std::isxdigit(uint8_t(line[at + 1])))
                return false;
            out = pldHexToByte(line[at], line[at + 1]);
            return true;
        };
        uint8_t count, a2, a1, a0;
        if (!pairAt(s + 2, count) || count < 4 || !pairAt(s + 4, a2) || !pairAt(s + 6, a1) || !pairAt(s + 8, a0))
            return false;
        uint32_t dataCount = count - 4u;
        if (s + 10 + 2 * size_t(dataCount) > line.size())
            return false;
        std::vector<uint8_t> data(dataCount);
        for (uint32_t i = 0; i < dataCount; ++i)
            if (!pairAt(s + 10 + 2 * i, data[i]))
                return false;
        uint32_t address = uint32_t(a2) << 16 | uint32_t(a1) << 8 | a0;
        if (address < 0x10000)
            continue;
        if (started && address > nextAddress)
            image.insert(image.end(), address - nextAddress, 0xFF);
        image.insert(image.end(), data.begin(), data.end());
        nextAddress = address + dataCount;
        started = true;
    }
    return true;
}

} // namespace pld
