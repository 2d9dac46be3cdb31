#pragma once
// Shared fixtures of the control core tests: an emulated reader on a card
// image in a temp folder, a clock the tests move, and a scripted transport
// for exact reply sequences.
#include "core/EmulatedPld740.h"
#include "core/MessageFile.h"
#include "core/PldCore.h"

#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pldtest {

inline std::filesystem::path makeTempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "pldtest-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(tmpl.data()));
}

// A reader with a card image, a fake clock and a core on top.
struct Rig {
    std::filesystem::path dir = makeTempDir();
    std::string image = (dir / "card.img").string();
    int64_t clock = 0;
    int pumps = 0;
    pld::ModuleState state;
    std::unique_ptr<pld::EmulatedPld740> emu;
    std::unique_ptr<pld::PldCore> core;

    explicit Rig(uint8_t chip1 = 0x73, uint8_t chip2 = 0xFF, std::vector<uint32_t> bad = {})
    {
        pld::CardImage::create(image, chip1, chip2, bad, 0x0123);
        emu = std::make_unique<pld::EmulatedPld740>(image);
        emu->idle = [this](int ms) { clock += ms; };
        pld::Hooks hooks;
        hooks.nowMs = [this] { return clock; };
        hooks.pumpMessages = [this] { ++pumps; };
        core = std::make_unique<pld::PldCore>(*emu, state, hooks);
    }
    ~Rig()
    {
        core.reset();
        emu.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Raw access to the image, bypassing the protocol.
    std::vector<uint8_t> rawBlock(uint32_t block)
    {
        pld::CardImage img;
        img.open(image);
        std::vector<uint8_t> b(img.bytesPerBlock());
        img.read(block, 0, b.data(), uint32_t(b.size()));
        return b;
    }
    void rawProgram(uint32_t block, uint32_t offset, const std::vector<uint8_t>& bytes)
    {
        core->pldDisconnect();
        pld::CardImage img;
        img.open(image);
        img.program(block, offset, bytes.data(), uint32_t(bytes.size()));
    }
    void rawErase(uint32_t block)
    {
        core->pldDisconnect();
        pld::CardImage img;
        img.open(image);
        img.erase(block);
    }
};

// A unit header describing n blocks with the system areas at blocks 1-5.
inline std::vector<uint8_t> unitHeader(uint32_t chip1Blocks, uint32_t chip2Blocks = 0)
{
    std::vector<uint8_t> h(pld::kHeaderSize, 0);
    std::memcpy(h.data(), pld::kCardId, 8);
    pld::writeU16le(&h[pld::kOffChip1Blocks], uint16_t(chip1Blocks));
    pld::writeU16le(&h[pld::kOffChip2Blocks], uint16_t(chip2Blocks));
    uint32_t n = chip1Blocks + chip2Blocks;
    uint8_t* map = pld::hdrMap(h.data());
    std::memset(map, 0xFF, std::min<uint32_t>(n, 4096));
    map[0] = pld::kOwnerHeader;
    map[1] = pld::kOwnerJournal;
    map[2] = pld::kOwnerCC;
    map[3] = pld::kOwnerD0;
    map[4] = pld::kOwnerD1;
    map[5] = pld::kOwnerEE;
    pld::setHdrFree(h.data(), n - 6);
    return h;
}

// Writes a header to the card through the protocol.
inline int32_t putHeader(Rig& rig, std::vector<uint8_t> h)
{
    int32_t r = rig.core->pldIdentify();
    if (r == 0)
        r = rig.core->pldWriteHeader(h.data());
    rig.core->pldDisconnect();
    return r;
}

// A transport that replays scripted reads and records what was written.
struct ScriptedTransport : pld::Transport {
    std::deque<std::vector<uint8_t>> reads;   // an empty entry: nothing arrives
    std::vector<std::vector<uint8_t>> writes;
    int64_t* clock = nullptr;
    int opens = 0;
    bool present = true;

    bool discover() override { return present; }
    bool open() override { return ++opens, true; }
    void close() override {}
    bool write(const uint8_t* d, size_t n, size_t& w) override
    {
        writes.emplace_back(d, d + n);
        w = n;
        return true;
    }
    bool read(uint8_t* d, size_t n, size_t& got, int timeoutMs) override
    {
        got = 0;
        if (reads.empty()) {   // silence: the whole budget passes
            if (clock)
                *clock += timeoutMs;
            return true;
        }
        if (reads.front().empty()) {   // a short pause
            reads.pop_front();
            if (clock)
                *clock += 100;
            return true;
        }
        auto chunk = reads.front();
        reads.pop_front();
        got = std::min(n, chunk.size());
        std::memcpy(d, chunk.data(), got);
        return true;
    }
};

inline std::vector<uint8_t> reply(uint8_t status, uint8_t echo, uint8_t b2 = 0, uint8_t b4 = 0)
{
    return {status, 0, b2, 0, b4, echo, 0, 0};
}

} // namespace pldtest

namespace pldtest {

// Header of the card as it stands, read without the protocol's checks.
inline std::vector<uint8_t> cardHeader(Rig& rig)
{
    std::vector<uint8_t> h(pld::kHeaderSize);
    rig.core->openUnitCard(h.data());
    rig.core->pldDisconnect();
    return h;
}

// The block the header maps an area to (areas move when they are rewritten).
inline uint32_t mappedBlock(const std::vector<uint8_t>& h, uint8_t owner)
{
    uint8_t mapOwner = owner;
    uint32_t offset = 0, size = 0;
    pld::areaPlace(owner, mapOwner, offset, size);
    for (uint32_t b = 1; b < pld::hdrBlocks(h.data()); ++b)
        if (pld::hdrMap(h.data())[b] == mapOwner)
            return b;
    return UINT32_MAX;
}

inline uint32_t areaBlock(Rig& rig, uint8_t owner) { return mappedBlock(cardHeader(rig), owner); }

inline uint8_t journalMarker(Rig& rig)
{
    auto h = cardHeader(rig);
    uint16_t j = pld::PldCore::pldFindJournalBlock(h.data(), pld::hdrBlocks(h.data()));
    return rig.rawBlock(j)[0];
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
}

inline std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 31 + seed) % 251);
    return v;
}

inline std::vector<uint8_t> wavOf(const std::vector<uint8_t>& data)
{
    return pld::makeMessageWav(data.data(), uint32_t(data.size()));
}

// free + bad + every owner's blocks describe the whole map.
inline bool headerAddsUp(const std::vector<uint8_t>& h)
{
    uint32_t n = pld::hdrBlocks(h.data());
    uint32_t free = 0, bad = 0, perChannel[97] = {};
    for (uint32_t b = 0; b < n; ++b) {
        uint8_t e = pld::hdrMap(h.data())[b];
        if (e == 0xFF)
            ++free;
        else if (e == 0x00)
            ++bad;
        else if (e <= 96)
            ++perChannel[e];
    }
    if (free != pld::hdrFree(h.data()) || bad != pld::hdrBad(h.data()))
        return false;
    for (int ch = 1; ch <= 96; ++ch)
        if (perChannel[ch] != pld::hdrChannelBlocks(h.data(), ch))
            return false;
    return true;
}

} // namespace pldtest
