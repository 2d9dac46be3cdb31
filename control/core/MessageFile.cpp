#include "MessageFile.h"

#include "ByteOrder.h"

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

bool acceptMessageWav(const std::vector<uint8_t>& f, size_t& dataOffset, uint32_t& dataLength)
{
    const size_t size = f.size();
    if (size < 20 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVEfmt ", 8) != 0)
        return false;
    uint32_t fmtSize = readU32le(&f[16]);
    if (fmtSize < 16 || fmtSize > size - 20)
        return false;
    const uint8_t* fmt = &f[20];
    if (readU16le(fmt) != 7 || readU16le(fmt + 2) != 1 || readU32le(fmt + 4) != 8000
        || readU16le(fmt + 14) != 8)
        return false;
    size_t pos = 20 + fmtSize + (fmtSize & 1);
    bool afterFact = false;
    for (;;) {
        if (pos > size || size - pos < 8)
            return false;
        const uint8_t* id = &f[pos];
        uint32_t chunk = readU32le(&f[pos + 4]);
        pos += 8;
        if (std::memcmp(id, "data", 4) == 0) {
            if (chunk > size - pos)
                return false;
            dataOffset = pos;
            dataLength = chunk;
            return true;
        }
        if (afterFact)
            return false;   // only "data" may follow "fact"
        if (std::memcmp(id, "fact", 4) == 0) {
            if (size - pos < 4)
                return false;
            pos += 4;
            afterFact = true;
            continue;
        }
        if (chunk > size - pos)
            return false;
        pos += size_t(chunk) + (chunk & 1);
    }
}

std::vector<uint8_t> makeMessageWav(const uint8_t* data, uint32_t n)
{
    std::vector<uint8_t> w(58 + n + (n & 1), 0);
    std::memcpy(&w[0], "RIFF", 4);
    writeU32le(&w[4], uint32_t(w.size() - 8));
    std::memcpy(&w[8], "WAVEfmt ", 8);
    writeU32le(&w[16], 18);
    writeU16le(&w[20], 7);
    writeU16le(&w[22], 1);
    writeU32le(&w[24], 8000);
    writeU32le(&w[28], 8000);
    writeU16le(&w[32], 1);
    writeU16le(&w[34], 8);
    writeU16le(&w[36], 0);
    std::memcpy(&w[38], "fact", 4);
    writeU32le(&w[42], 4);
    writeU32le(&w[46], n);
    std::memcpy(&w[50], "data", 4);
    writeU32le(&w[54], n);
    if (n)
        std::memcpy(&w[58], data, n);
    return w;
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
