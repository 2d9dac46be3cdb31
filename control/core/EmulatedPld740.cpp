#include "core/EmulatedPld740.h"

#include "core/ByteOrder.h"
#include "core/Geometry.h"
#include "sound/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace pld {

namespace {
constexpr uint8_t kAck = 0x55, kNck = 0xAA, kEraseErr = 0xBB, kResend = 0xEE, kNoCardStatus = 0xFF;
}

EmulatedPld740::EmulatedPld740(std::string imagePath) : path_(std::move(imagePath)) {}

EmulatedPld740::~EmulatedPld740() { releaseImage(); }

bool EmulatedPld740::discover() { return !faults.deviceAbsent; }

// One program at a time works on a card image, from the open of a
// connection to its close, as the real reader is claimed: two programs
// each reading the header and writing their own would lose one's message.
// Only another holder makes this false; a missing image (no card), one that
// is no regular file (refused as damaged) or a file system without locks
// leaves nothing to hold.
bool EmulatedPld740::holdImage()
{
    const int fd = mk::sound::openRegularFile(path_);
    if (fd < 0)
        return true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (heldFd_ >= 0 && st.st_dev == heldDevice_ && st.st_ino == heldInode_)) {
        ::close(fd);
        return true;
    }
    // Another program's connection is mostly one short look at the card (a
    // poll's read): it is waited for a moment before the answer is busy.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0
           && (errno == EINTR || (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < giveUp))) {
        if (errno == EWOULDBLOCK)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (locked != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        if (busy)
            problem_ = "the card image is in use by another program";
        return !busy;
    }
    releaseImage();
    heldFd_ = fd;
    heldDevice_ = st.st_dev;
    heldInode_ = st.st_ino;
    return true;
}

void EmulatedPld740::releaseImage()
{
    // Unlocked before the close: the close alone frees the image only when
    // no one else has the file, and a child started meanwhile has it until
    // it runs (or for good, where it never does).
    if (heldFd_ >= 0) {
        ::flock(heldFd_, LOCK_UN);
        ::close(heldFd_);
    }
    heldFd_ = -1;
}

bool EmulatedPld740::open()
{
    if (faults.openFails)
        return false;
    problem_.clear();
    if (!holdImage())
        return false;
    opened_ = true;
    out_.clear();
    awaitingData_ = false;
    return true;
}

void EmulatedPld740::close()
{
    opened_ = false;
    image_.close();
    releaseImage();
    linkedAt_ = -1;
    out_.clear();
    awaitingData_ = false;
}

// The coarse clock's tick: read without a system call.
int64_t EmulatedPld740::tick()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool EmulatedPld740::cardPresent()
{
    // An open image that still has its name is the card in the reader; the
    // path is looked up again only when it may have gone. The name is looked
    // at once per tick of the coarse clock, not at every command, where it
    // cost as much as the rest of the command: a card pulled is noticed
    // within that tick, as a real one pulled a moment later would be.
    if (!faults.noCard && image_.isOpen()) {
        const int64_t now = tick();
        if (now == linkedAt_)
            return true;
        if (image_.stillLinked()) {
            linkedAt_ = now;
            return true;
        }
    }
    linkedAt_ = -1;
    struct stat st {};
    if (faults.noCard || ::stat(path_.c_str(), &st) != 0) {
        image_.close();
        return false;
    }
    if (!image_.isOpen()) {
        // A card put in (or swapped) since the open is held like the first.
        if (!holdImage())
            return false;
        imageError_.clear();
        if (!image_.open(path_, &imageError_))
            return false;
    }
    return true;
}

void EmulatedPld740::queue(std::vector<uint8_t> chunk) { out_.push_back(Chunk{std::move(chunk)}); }

void EmulatedPld740::reply(uint8_t status, uint8_t echo, uint8_t b2, uint8_t b4, uint16_t fw)
{
    std::vector<uint8_t> r(8, 0);
    r[0] = status;
    r[2] = b2;
    r[4] = b4;
    r[5] = echo;
    r[6] = uint8_t(fw >> 8);
    r[7] = uint8_t(fw);
    if (!log.empty())
        log.back().status = status;
    queue(std::move(r));
}

bool EmulatedPld740::write(const uint8_t* data, size_t count, size_t& written)
{
    written = 0;
    if (!opened_)
        return false;
    if (awaitingData_) {
        runData(data, count);
        written = count;
        return true;
    }
    if (count != 32)
        return false;   // the device takes frames whole
    if (faults.powerCutAfter >= 0 && commands_ >= faults.powerCutAfter)
        return false;
    runFrame(data);
    written = count;
    return true;
}

void EmulatedPld740::runFrame(const uint8_t* f)
{
    ++frames_;
    uint8_t low = f[8] & 0x0F;
    uint8_t code = uint8_t(f[8] | (f[12] ? 0x10 : 0));
    uint32_t block = readU16le(&f[9]);
    uint8_t page = f[11];
    static const uint8_t echoes[5] = {0, 0x33, 0x44, 0x11, 0x22};
    uint8_t echo = low <= 4 ? echoes[low] : 0;
    log.push_back({code, block, page, 0});

    if (faults.withholdReplyAt == frames_)
        return;
    if (faults.resendRequests > 0) {
        --faults.resendRequests;
        reply(kResend, echo);
        return;
    }
    if (faults.lateReplies > 0) {
        --faults.lateReplies;
        std::vector<uint8_t> late(8, 0);
        late[0] = kAck;
        late[5] = echo == 0x44 ? 0x33 : 0x44;
        queue(std::move(late));
    }
    if (std::memcmp(f, "PLD-740 ", 8) != 0 || std::memcmp(f + 24, " PLD-END", 8) != 0
        || f[12] > 1) {
        reply(kNck, echo);
        return;
    }
    if (!cardPresent()) {
        reply(kNoCardStatus, echo);
        return;
    }
    ++commands_;
    Geometry g = decodeIdentify(image_.chip1Code(), image_.chip2Code());
    uint32_t bpb = g.bytesPerBlock();
    bool whole = f[12] == 1;
    bool inRange = block < image_.blocks() && page < g.pagesPerBlock;
    switch (low) {
    case 4:
        reply(kAck, echo, image_.chip1Code(), image_.chip2Code(), image_.firmware());
        return;
    case 1:
        if (!inRange)
            reply(kNck, echo);
        else if (faults.eraseFails.count(block) || !image_.erase(block))
            reply(kEraseErr, echo);
        else
            reply(kAck, echo);
        return;
    case 2: {
        if (!inRange) {
            reply(kNck, echo);
            return;
        }
        const uint32_t length = whole ? bpb : kPageSize;
        const uint32_t offset = whole ? 0 : page * kPageSize;
        if (!image_.isOpen()) {
            reply(kNck, echo);
            return;
        }
        reply(kAck, echo);
        if (faults.strayPackets > 0) {
            --faults.strayPackets;
            queue(std::vector<uint8_t>(8, 0x5A));
        }
        out_.push_back(Chunk{{}, block, offset, length});
        return;
    }
    case 3:
        if (!inRange) {
            reply(kNck, echo);
            return;
        }
        awaitingData_ = true;
        pendBlock_ = block;
        pendOffset_ = whole ? 0 : page * kPageSize;
        pendLength_ = whole ? bpb : kPageSize;
        reply(kAck, echo);
        return;
    default:
        reply(kNck, echo);
        return;
    }
}

void EmulatedPld740::runData(const uint8_t* data, size_t count)
{
    awaitingData_ = false;
    // The command's frame found the card; its data phase goes to the same card.
    bool ok = count == pendLength_ && image_.isOpen() && !faults.programFails.count(pendBlock_)
              && image_.program(pendBlock_, pendOffset_, data, pendLength_);
    reply(ok ? kAck : kNck, 0xCC);
}

bool EmulatedPld740::read(uint8_t* data, size_t count, size_t& got, int timeoutMs)
{
    got = 0;
    if (!opened_)
        return false;
    if (out_.empty()) {
        if (idle)
            idle(timeoutMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return true;
    }
    Chunk& front = out_.front();
    if (front.length != 0) {
        if (count >= front.length) {
            const bool ok = image_.read(front.block, front.offset, data, front.length);
            got = ok ? front.length : 0;
            out_.pop_front();
            return ok;
        }
        // Read in parts: the data is taken from the card now.
        front.bytes.resize(front.length);
        const bool ok = image_.read(front.block, front.offset, front.bytes.data(), front.length);
        front.length = 0;
        if (!ok) {
            out_.pop_front();
            return false;
        }
    }
    std::vector<uint8_t>& bytes = front.bytes;
    size_t n = std::min(count, bytes.size());
    std::memcpy(data, bytes.data(), n);
    got = n;
    if (n == bytes.size())
        out_.pop_front();
    else
        bytes.erase(bytes.begin(), bytes.begin() + long(n));
    return true;
}

} // namespace pld
