/*
 * Reads a RIFF WAVE source through a small random-access interface, backed by memory or by a file.
 * The walk goes from chunk header to chunk header, records each place and size, and fetches only
 * the few payload bytes that hold the format and the sample count. Each read is checked against
 * the source's size, so a false declared size ends the walk instead of leading outside.
 */
#include "sound/RiffReader.h"

#include "sound/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mk::sound {
namespace {

// A damaged file of empty chunks could list millions; real files have a few.
constexpr std::size_t kMaxChunks = 4096;

} // namespace

bool BufferSource::read(std::uint64_t offset, void* dst, std::size_t n) const
{
    // Compared by subtraction, since offset + n could wrap; the first test keeps the subtraction
    // from going below zero.
    if (offset > m_bytes.size() || n > m_bytes.size() - offset)
        return false;
    if (n > 0)
        std::memcpy(dst, m_bytes.data() + offset, n);
    return true;
}

FileSource::FileSource(const std::string& path)
{
    // On failure m_fd stays -1, which makes ok() false and each later read fail.
    const int fd = openRegularFile(path);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(st.st_size);
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSource::read(std::uint64_t offset, void* dst, std::size_t n) const
{
    if (m_fd < 0 || offset > m_size || n > m_size - offset)
        return false;
    auto* out = static_cast<char*>(dst);
    while (n > 0) {
        // pread takes its own offset, so reads share no file position. It may return fewer bytes
        // than asked, hence the loop; 0 means the file has become shorter than the size taken at
        // opening, and fails the read.
        const ssize_t r = ::pread(m_fd, out, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        out += r;
        offset += static_cast<std::uint64_t>(r);
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

std::uint64_t Chunk::available(std::uint64_t sourceSize) const
{
    // With a source of 100 bytes, a payload declared as 50 at offset 80 has 20 available.
    if (dataOffset >= sourceSize)
        return 0;
    return std::min<std::uint64_t>(size, sourceSize - dataOffset);
}

const Chunk* RiffInfo::find(std::string_view id) const
{
    for (const auto& c : chunks)
        if (c.name() == id)
            return &c;
    return nullptr;
}

std::string RiffInfo::firstChunk() const
{
    return chunks.empty() ? std::string() : std::string(chunks.front().name());
}

RiffInfo readRiff(const ByteSource& src)
{
    // The status starts as ReadError, so the early return after a failed header read needs no
    // assignment.
    RiffInfo info;
    info.sourceSize = src.size();
    std::uint8_t head[12];
    if (info.sourceSize < sizeof head) {
        info.status = RiffStatus::TooShort;
        return info;
    }
    if (!src.read(0, head, sizeof head))
        return info;  // ReadError
    if (std::memcmp(head, "RIFF", 4) != 0) {
        info.status = RiffStatus::NotRiff;
        return info;
    }
    if (std::memcmp(head + 8, "WAVE", 4) != 0) {
        info.status = RiffStatus::NotWave;
        return info;
    }
    info.riffSize = readU32le(head + 4);
    info.status = RiffStatus::Ok;

    // Kept in 64 bits so that a declared size near 4 GB cannot wrap it. A chunk at 12 with 5 bytes
    // has its data at 20 and the next header at 26. A missing pad byte at the very end just ends
    // the loop.
    std::uint64_t pos = 12;
    while (pos < info.sourceSize) {
        // A tail of 1 to 7 bytes cannot hold a header. The status stays Ok and the chunks found so
        // far are kept.
        if (info.chunks.size() >= kMaxChunks || info.sourceSize - pos < 8) {
            info.walkCut = true;
            break;
        }
        std::uint8_t h[8];
        if (!src.read(pos, h, sizeof h)) {
            info.status = RiffStatus::ReadError;
            return info;
        }
        Chunk c;
        std::memcpy(c.id.data(), h, 4);
        c.headerOffset = pos;
        c.dataOffset = pos + 8;
        c.size = readU32le(h + 4);
        // The 8 header bytes are known to be there, so this subtraction cannot wrap.
        c.truncated = c.size > info.sourceSize - c.dataOffset;
        info.chunks.push_back(c);

        // A "fmt " too short for the 16 bytes is listed but leaves the place open for a later one.
        // One cut off after those bytes still gives its format.
        if (c.name() == "fmt " && !info.format && c.size >= 16 && c.available(info.sourceSize) >= 16) {
            std::uint8_t f[16];
            if (!src.read(c.dataOffset, f, sizeof f)) {
                info.status = RiffStatus::ReadError;
                return info;
            }
            WaveFormat wf;
            wf.formatTag = readU16le(f);
            wf.channels = readU16le(f + 2);
            wf.sampleRate = readU32le(f + 4);
            wf.byteRate = readU32le(f + 8);
            wf.blockAlign = readU16le(f + 12);
            wf.bitsPerSample = readU16le(f + 14);
            info.format = wf;
        } else if (c.name() == "fact" && !info.factSamples && c.size >= 4 && c.available(info.sourceSize) >= 4) {
            std::uint8_t v[4];
            if (!src.read(c.dataOffset, v, sizeof v)) {
                info.status = RiffStatus::ReadError;
                return info;
            }
            info.factSamples = readU32le(v);
        }
        // The next header would lie beyond the end of the source.
        if (c.truncated)
            break;
        // Payloads are padded to an even length.
        pos = c.dataOffset + c.size + (c.size & 1u);
    }
    return info;
}

RiffInfo readRiff(std::span<const std::uint8_t> bytes)
{
    // The result holds offsets and copied values, so the bytes need not outlive the call.
    return readRiff(BufferSource(bytes));
}

} // namespace mk::sound
