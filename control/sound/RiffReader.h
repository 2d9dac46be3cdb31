#pragma once
// RIFF/WAVE reader shared by the control and the settings program: a
// bounds-checked walk over the chunks of a byte buffer or a file. It reports
// what is there (chunk order, format, "fact" count, data place and size) and
// judges nothing: each user applies its own acceptance rule on top.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mk::sound {

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatMuLaw = 7;

// Random access to the bytes of a buffer or a file. read() fails for any
// range that is not wholly inside the source.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool read(std::uint64_t offset, void* dst, std::size_t n) const = 0;
};

class BufferSource : public ByteSource {
public:
    explicit BufferSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    bool read(std::uint64_t offset, void* dst, std::size_t n) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// A file opened read-only without waiting (openRegularFile). ok() is false
// when it could not be opened or is not a regular file; error() then holds
// the errno (EISDIR for a folder, EINVAL for a FIFO or a device).
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool ok() const { return m_fd >= 0; }
    int error() const { return m_error; }
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* dst, std::size_t n) const override;

private:
    int m_fd = -1;
    int m_error = 0;
    std::uint64_t m_size = 0;
};

struct Chunk {
    std::array<char, 4> id{};
    std::uint64_t headerOffset = 0;  // where the 8-byte chunk header starts
    std::uint64_t dataOffset = 0;    // headerOffset + 8
    std::uint32_t size = 0;          // payload size as declared
    bool truncated = false;          // the declared payload runs past the end

    std::string_view name() const { return {id.data(), id.size()}; }
    // Bytes of the payload that are really there.
    std::uint64_t available(std::uint64_t sourceSize) const;
};

// The fields of a "fmt " chunk (WAVEFORMAT + bits per sample).
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

enum class RiffStatus {
    Ok,
    TooShort,   // fewer than 12 bytes
    NotRiff,    // no "RIFF" at 0
    NotWave,    // no "WAVE" at 8
    ReadError,  // the source could not be read
};

struct RiffInfo {
    RiffStatus status = RiffStatus::ReadError;
    std::uint64_t sourceSize = 0;
    std::uint32_t riffSize = 0;      // as declared; the walk does not trust it
    std::vector<Chunk> chunks;       // in file order
    bool walkCut = false;            // a chunk header was cut off by the end, or too many chunks

    // The first "fmt " chunk whose 16 format bytes are all there.
    std::optional<WaveFormat> format;
    // Sample count of the first "fact" chunk whose 4 count bytes are all there.
    std::optional<std::uint32_t> factSamples;

    // The first chunk with that id, or null.
    const Chunk* find(std::string_view id) const;
    // Id of the first chunk after "WAVE" ("" when there is none).
    std::string firstChunk() const;
    // The first "data" chunk, or null.
    const Chunk* data() const { return find("data"); }
};

// Walks the chunks of a RIFF WAVE source. Never reads outside the source.
RiffInfo readRiff(const ByteSource& src);
RiffInfo readRiff(std::span<const std::uint8_t> bytes);

// Little-endian helpers over a byte buffer (caller checks the bounds).
inline std::uint16_t readU16le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t readU32le(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
           | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace mk::sound
