/*
 * Checks the RIFF walker on files built byte by byte in memory, and once on a real file on disk.
 * The small helpers nest: fmt() makes a payload, chunk() wraps it in a header and appends it to a
 * body, and riff() puts the file header before the finished body. The tests then compare what
 * readRiff() reports with offsets and sizes worked out by hand, including for bodies that are cut
 * short or declare false sizes.
 */
#include "sound/RiffReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace mk::sound;
using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as RIFF stores its numbers: 8000 (0x1F40) becomes 40 1F 00 00.
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Appends one chunk. `declared` changes only the size field, never the bytes written, so a test
// can make a header that lies; its default UINT32_MAX means the true payload size.
void chunk(Bytes& b, const char* id, const Bytes& payload, std::uint32_t declared = UINT32_MAX)
{
    b.insert(b.end(), id, id + 4);
    put32(b, declared == UINT32_MAX ? static_cast<std::uint32_t>(payload.size()) : declared);
    b.insert(b.end(), payload.begin(), payload.end());
    // RIFF chunks start on even offsets; the pad byte is not counted in the size field.
    if (payload.size() & 1)
        b.push_back(0);
}
// The fixed fields take 16 bytes, so the default `extra` gives an 18-byte payload. For 44100 Hz, 2
// channels and 16 bits, the byte rate is 176400 and the block size 4.
Bytes fmt(std::uint16_t tag, std::uint16_t ch, std::uint32_t rate, std::uint16_t bits, std::size_t extra = 2)
{
    Bytes p;
    put16(p, tag);
    put16(p, ch);
    put32(p, rate);
    put32(p, rate * ch * bits / 8);
    put16(p, static_cast<std::uint16_t>(ch * bits / 8));
    put16(p, bits);
    p.resize(p.size() + extra, 0);
    return p;
}
Bytes riff(const Bytes& body)
{
    Bytes b{'R', 'I', 'F', 'F'};
    // The size field counts the four letters WAVE as well as the body, but not the first 8 bytes.
    put32(b, static_cast<std::uint32_t>(body.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The "fmt " of 8 kHz mu-law mono, then a "fact" of the given sample count.
Bytes muLawHead(std::uint32_t samples)
{
    Bytes b;
    chunk(b, "fmt ", fmt(kFormatMuLaw, 1, 8000, 8));
    Bytes count;
    put32(count, samples);
    chunk(b, "fact", count);
    return b;
}

TEST(RiffReader, WalksChunksInOrder)
{
    Bytes body = muLawHead(5);
    chunk(body, "LIST", Bytes(3, 'x'));  // odd size: one pad byte follows
    chunk(body, "data", Bytes(5, 0x7F));
    const Bytes file = riff(body);

    const RiffInfo info = readRiff(file);
    ASSERT_EQ(info.status, RiffStatus::Ok);
    ASSERT_EQ(info.chunks.size(), 4u);
    EXPECT_EQ(info.firstChunk(), "fmt ");
    EXPECT_EQ(info.chunks[2].name(), "LIST");
    ASSERT_TRUE(info.format);
    EXPECT_EQ(info.format->formatTag, kFormatMuLaw);
    EXPECT_EQ(info.format->channels, 1);
    EXPECT_EQ(info.format->sampleRate, 8000u);
    EXPECT_EQ(info.format->bitsPerSample, 8);
    ASSERT_TRUE(info.factSamples);
    EXPECT_EQ(*info.factSamples, 5u);
    ASSERT_NE(info.data(), nullptr);
    // File header 12, "fmt " 8 + 18, "fact" 8 + 4, "LIST" 8 + 3 + 1 pad, then the data chunk's own
    // header of 8: the samples start at byte 70.
    EXPECT_EQ(info.data()->dataOffset, 12u + 26 + 12 + 12 + 8);
    EXPECT_EQ(info.data()->size, 5u);
    EXPECT_FALSE(info.data()->truncated);
    EXPECT_FALSE(info.walkCut);
}

// The second case is 11 bytes, one short of the 12-byte file header, so its length is judged
// although its letters are right so far.
TEST(RiffReader, RefusesWhatIsNotRiffWave)
{
    const struct {
        Bytes bytes;
        RiffStatus status;
    } cases[] = {
        {{}, RiffStatus::TooShort},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, RiffStatus::TooShort},
        {{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, RiffStatus::NotRiff},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, RiffStatus::NotWave},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readRiff(c.bytes).status, c.status);
}

TEST(RiffReader, StopsAtTheEndOfTheBytes)
{
    Bytes body = muLawHead(8000);
    chunk(body, "data", Bytes(10, 1), 0xFFFFFFF0u);  // declares far more than there is
    const Bytes file = riff(body);
    const RiffInfo info = readRiff(file);
    ASSERT_NE(info.data(), nullptr);
    EXPECT_TRUE(info.data()->truncated);
    EXPECT_EQ(info.data()->available(info.sourceSize), 10u);

    // Every cut of the file is walked without reading past its end.
    for (std::size_t n = 0; n <= file.size(); ++n) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        const RiffInfo r = readRiff(cut);
        // A chunk may be listed only if its whole 8-byte header lies within the cut.
        for (const auto& c : r.chunks)
            EXPECT_LE(c.headerOffset + 8, n);
        // Below 36 bytes the 16 fixed format bytes are incomplete, so no format may be reported.
        if (n < 12 + 8 + 16) {
            EXPECT_FALSE(r.format) << n;
        }
        // The fact chunk ends at byte 50; any shorter cut lacks part of its 4-byte count.
        if (n < 12 + 26 + 12) {
            EXPECT_FALSE(r.factSamples) << n;
        }
    }
}

TEST(RiffReader, ShortFormatAndFactAreNotRead)
{
    Bytes body;
    // Two bytes short of the 16 fixed ones, as the fact payload below is two short of its 4. Both
    // chunks must still be listed, only their contents left unread.
    chunk(body, "fmt ", Bytes(14, 1));
    chunk(body, "fact", Bytes(2, 1));
    const RiffInfo info = readRiff(riff(body));
    EXPECT_EQ(info.chunks.size(), 2u);
    EXPECT_FALSE(info.format);
    EXPECT_FALSE(info.factSamples);
}

// An empty chunk costs just 8 bytes, so a small file can hold a great many. The walk has to give
// up by 4096 entries and say so through walkCut.
TEST(RiffReader, ManyEmptyChunksAreBounded)
{
    Bytes body;
    for (int i = 0; i < 5000; ++i)
        chunk(body, "JUNK", {});
    const RiffInfo info = readRiff(riff(body));
    EXPECT_TRUE(info.walkCut);
    EXPECT_LE(info.chunks.size(), 4096u);
}

TEST(RiffReader, ReadsFilesAndRefusesFolders)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("riff_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bytes body;
    chunk(body, "fmt ", fmt(kFormatPcm, 2, 44100, 16));
    chunk(body, "data", Bytes(8, 0));
    const Bytes file = riff(body);
    const auto path = dir / "a.wav";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before FileSource opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());

    FileSource src(path.string());
    ASSERT_TRUE(src.ok());
    const RiffInfo info = readRiff(src);
    EXPECT_EQ(info.status, RiffStatus::Ok);
    EXPECT_EQ(info.format->channels, 2);
    EXPECT_EQ(info.data()->size, 8u);

    FileSource folder(dir.string());
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), EISDIR);
    FileSource missing((dir / "none.wav").string());
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), ENOENT);
    std::filesystem::remove_all(dir);
}

} // namespace
