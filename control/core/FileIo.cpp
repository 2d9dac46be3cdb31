/*
 * Loads whole files into memory, and writes new ones under a temporary name that replaces the
 * target on commit (a staged file keeps its name). Small writes gather in one buffer and large
 * ones go straight to the descriptor, both through writeOut. The first failed write sets failed_,
 * which makes later writes and the commit fail too. A caller checks ok(), writes, then calls
 * commit() once.
 */
#include "core/FileIo.h"

#include "core/ResultCodes.h"
#include "sound/RegularFile.h"

#include "common/DiskSync.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pld {

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    const int fd = mk::sound::openRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // The size is taken once: bytes added to the file after fstat are not read, and a file that
    // shrinks meanwhile gives a shorter vector.
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

int32_t writeFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, ReplacingFile::Mode mode)
{
    ReplacingFile f(path, mode);
    if (!f.ok())
        return kFileCreate;
    // Returning here leaves the cleanup to the destructor of f, which closes and unlinks the
    // temporary file.
    if (!f.write(bytes.data(), bytes.size()))
        return kFileWrite;
    return f.commit();
}

ReplacingFile::ReplacingFile(std::string path, Mode mode) : path_(std::move(path)), mode_(mode)
{
    if (path_.empty())
        return;
    // For "a/b.dat" this gives "a/b.dat.part": the same folder, so the rename in commit() stays
    // within one file system.
    tmp_ = mode_ == Mode::Staged ? path_ : path_ + ".part";
    // A FIFO left under the temp name would hold the open until some
    // program read it: only a regular file is written, and the open never
    // waits.
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (fd_ >= 0)
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

ReplacingFile::~ReplacingFile()
{
    // commit() leaves fd_ at -1 on every path, so this drops only a file that was never committed.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tmp_.c_str());
    }
}

namespace {
// A message is read a block at a time; a write per block would cost more
// than the block.
constexpr size_t kWriteBuffer = 256 * 1024;
} // namespace

bool ReplacingFile::write(const uint8_t* data, size_t n)
{
    // The waiting bytes go out first, or this block would land in the file ahead of them.
    if (n >= kWriteBuffer)
        return flush() && writeOut(data, n);
    uint8_t* into = space(n);
    if (!into)
        return false;
    std::memcpy(into, data, n);
    append(n);
    return true;
}

uint8_t* ReplacingFile::space(size_t n)
{
    if (fd_ < 0 || failed_ || n > kWriteBuffer)
        return nullptr;
    // With 200 KiB waiting and 100 KiB asked for, the sum passes 256 KiB, so the buffer is emptied
    // and the room starts at its beginning.
    if (fill_ + n > kWriteBuffer && !flush())
        return nullptr;
    if (!buffer_)
        buffer_.reset(new uint8_t[kWriteBuffer]);
    return buffer_.get() + fill_;
}

bool ReplacingFile::flush()
{
    const bool good = writeOut(buffer_.get(), fill_);
    fill_ = 0;
    return good;
}

bool ReplacingFile::writeOut(const uint8_t* data, size_t n)
{
    size_t done = 0;
    while (fd_ >= 0 && !failed_ && done < n) {
        ssize_t w = ::write(fd_, data + done, n - done);
        if (w <= 0)
            failed_ = true;
        else
            done += size_t(w);
    }
    return fd_ >= 0 && !failed_;
}

bool ReplacingFile::writeAt(uint64_t offset, const uint8_t* data, size_t n)
{
    // Flushing first lets the patch cover bytes that were still buffered. pwrite leaves the file
    // position alone, so later appends continue at the end.
    if (!flush())
        return false;
    size_t done = 0;
    while (fd_ >= 0 && !failed_ && done < n) {
        ssize_t w = ::pwrite(fd_, data + done, n - done, off_t(offset + done));
        if (w <= 0)
            failed_ = true;
        else
            done += size_t(w);
    }
    return fd_ >= 0 && !failed_;
}

int32_t ReplacingFile::commit()
{
    if (fd_ < 0)
        return kFileCreate;
    // The sync comes before the rename, so that after a power loss the target name does not stand
    // for data that never reached the disk.
    bool good = flush() && (mode_ == Mode::Staged || mk::syncToDisk(fd_, mk::SyncKind::Full) == 0);
    good = ::close(fd_) == 0 && good;
    fd_ = -1;
    if (!good) {
        ::unlink(tmp_.c_str());
        return kFileWrite;
    }
    if (mode_ == Mode::Staged)
        return kDone;
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp_.c_str());
        return kFileCreate;
    }
    return kDone;
}

} // namespace pld
