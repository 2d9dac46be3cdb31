#pragma once
// Whole-file reads and replace-by-rename writes for the files the control
// exchanges with the settings program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pld {

// Reads a whole regular file (opened without waiting: mk::sound::openRegularFile);
// false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);

// A file written piece by piece into a temp file beside `path` and renamed
// over it by commit(); dropped unless committed. A staged file is a caller's
// own temporary name: written in place and not synced, since the caller
// syncs a whole folder of them before renaming them over their targets.
class ReplacingFile {
public:
    enum class Mode { Replace, Staged };
    explicit ReplacingFile(std::string path, Mode mode = Mode::Replace);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // Appends; the bytes reach the file in pieces of a few hundred KiB.
    bool write(const uint8_t* data, size_t n);
    // Room for n bytes after those waiting to be written, for a caller that
    // reads straight into it; append(k) then takes the first k of them.
    // nullptr when the file failed or n is more than a piece.
    uint8_t* space(size_t n);
    void append(size_t k) { fill_ += k; }
    bool writeAt(uint64_t offset, const uint8_t* data, size_t n);
    // 0, 303 (cannot write) or 305 (cannot rename).
    int32_t commit();

private:
    bool flush();
    bool writeOut(const uint8_t* data, size_t n);

    std::string path_, tmp_;
    Mode mode_;
    int fd_ = -1;
    bool failed_ = false;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t fill_ = 0;
};

// Writes into a temp file beside `path`, then renames it over `path`, so a
// failure never leaves a half-written file (or, staged, writes the caller's
// temporary name in place). Returns 0, 305 (cannot create) or 303 (cannot
// write).
int32_t writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                           ReplacingFile::Mode mode = ReplacingFile::Mode::Replace);

} // namespace pld
