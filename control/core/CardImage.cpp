/*
 * Stores card blocks in slots placed after a block table, and carries out read, program and erase
 * by NAND rules against that file. A table entry leads each operation to its slot: program gives
 * an erased block a slot and later ANDs new data into it, while erase only clears the entry and
 * frees the slot. The table, the heap of free slots and the blank-page masks are filled by open
 * and must change together. Closing hands them to a process-wide keep under a mutex, from which
 * the next open may take them back.
 */
#include "core/CardImage.h"

#include "core/ByteOrder.h"
#include "core/Geometry.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pld {

namespace {
constexpr char kMagic[8] = {'P', 'L', 'D', '7', '4', '0', 'I', 'M'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeadSize = 64;
constexpr uint32_t kMaxImageBlocks = 8192;

// pread and pwrite may move fewer bytes than asked: go on until all are moved.
template <typename Byte, typename Call>
bool transferAll(Call call, int fd, Byte* p, size_t count, uint64_t offset)
{
    while (count > 0) {
        ssize_t n = call(fd, p, count, off_t(offset));
        // Zero counts as failure too: pread returns it at the end of the file, and going on would
        // loop forever.
        if (n <= 0)
            return false;
        p += n;
        count -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool fullPwrite(int fd, const void* data, size_t count, uint64_t offset)
{
    return transferAll(::pwrite, fd, static_cast<const uint8_t*>(data), count, offset);
}

bool fullPread(int fd, void* data, size_t count, uint64_t offset)
{
    return transferAll(::pread, fd, static_cast<uint8_t*>(data), count, offset);
}

uint64_t dataStartFor(uint32_t blocks)
{
    // The table follows the head at 4 bytes per block, and the data starts at the next multiple of
    // 512. With 1024 blocks the table ends at 64 + 4096 = 4160, so the data starts at 4608.
    uint64_t end = kHeadSize + 4ull * blocks;
    return (end + 511) / 512 * 512;
}

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// An image is opened once per card operation. What the image closed last in
// this process made of its block table is kept, and the next open of the
// same file takes it up again when the table and the size on file are the
// same, whoever wrote them: checking the table and listing its free slots
// again cost more than the commands of a small operation.
struct KeptTable {
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t size = 0;
    uint32_t blockBytes = 0;
    uint32_t slotCount = 0;
    // The blank masks are kept for their storage only: open zeroes them when it takes them up.
    std::vector<uint32_t> table, freeSlots, blankPages;
};
// Guards the single kept entry, which all CardImage objects in the process share.
std::mutex g_keptLock;
KeptTable g_kept;
} // namespace

CardImage::~CardImage() { close(); }

bool CardImage::create(const std::string& path, uint8_t chip1, uint8_t chip2,
                       const std::vector<uint32_t>& factoryBad, uint16_t firmware,
                       std::string* error)
{
    Geometry g = decodeIdentify(chip1, chip2);
    uint32_t blocks = g.totalBlocks();
    // Checked before any file is touched, so a refused list leaves an existing image as it was.
    for (uint32_t b : factoryBad) {
        if (b >= blocks) {
            setError(error, "bad block " + std::to_string(b) + " is beyond the card's "
                                + std::to_string(blocks) + " blocks");
            return false;
        }
    }
    // Head layout: magic at 0, version at 8, chip codes at 12 and 13, firmware at 14, block count
    // at 16, bytes per block at 20. The rest stays zero.
    std::vector<uint8_t> head(kHeadSize, 0);
    std::memcpy(head.data(), kMagic, 8);
    writeU32le(&head[8], kVersion);
    head[12] = chip1;
    head[13] = chip2;
    writeU16le(&head[14], firmware);
    writeU32le(&head[16], blocks);
    writeU32le(&head[20], g.bytesPerBlock());
    std::vector<uint8_t> table(4ull * blocks, 0);
    for (uint32_t b : factoryBad)
        writeU32le(&table[4ull * b], kFactoryBad);

    // The image is built under a temporary name and renamed when complete, so a failure midway
    // does not leave a half-written file at the path.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        setError(error, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    // The file is extended to the data start even though it holds no slots yet, because open
    // refuses anything shorter.
    bool ok = fullPwrite(fd, head.data(), head.size(), 0)
              && fullPwrite(fd, table.data(), table.size(), kHeadSize)
              && ::ftruncate(fd, off_t(dataStartFor(blocks))) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        setError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool CardImage::stillLinked() const
{
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

bool CardImage::open(const std::string& path, std::string* error)
{
    // Closing first also puts this object's own table in the keep, so reopening the same file can
    // find it there.
    close();
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    auto fail = [&](const std::string& text) {
        ::close(fd);
        setError(error, text);
        return false;
    };
    struct stat st {};
    uint8_t head[kHeadSize];
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) < kHeadSize
        || !fullPread(fd, head, kHeadSize, 0) || std::memcmp(head, kMagic, 8) != 0
        || readU32le(&head[8]) != kVersion)
        return fail(path + " is not a PLD-740 card image");
    // The chip codes decide the geometry, and the counts stored in the head must agree with it.
    // This comes before the table is sized and before anything is divided by the block size.
    Geometry g = decodeIdentify(head[12], head[13]);
    uint32_t blocks = readU32le(&head[16]);
    uint32_t blockBytes = readU32le(&head[20]);
    uint64_t dataStart = dataStartFor(blocks);
    if (blocks != g.totalBlocks() || blockBytes != g.bytesPerBlock() || blocks > kMaxImageBlocks
        || uint64_t(st.st_size) < dataStart)
        return fail(path + ": damaged card image (geometry)");
    std::vector<uint32_t> table(blocks);
    if (!fullPread(fd, table.data(), 4ull * blocks, kHeadSize))
        return fail(path + ": damaged card image (block table)");
    // Rounds down, so a partly written slot at the end of the file does not count.
    const uint64_t slotsInFile = (uint64_t(st.st_size) - dataStart) / blockBytes;
    // Converts the raw little-endian bytes in place to host order.
    for (uint32_t b = 0; b < blocks; ++b)
        table[b] = readU32le(reinterpret_cast<const uint8_t*>(&table[b]));
    fd_ = fd;
    chip1_ = head[12];
    chip2_ = head[13];
    firmware_ = readU16le(&head[14]);
    blocks_ = blocks;
    blockBytes_ = blockBytes;
    dataStart_ = dataStart;
    slotCount_ = uint32_t(slotsInFile);
    {
        const std::lock_guard lock(g_keptLock);
        KeptTable& k = g_kept;
        // The whole table is compared with the one just read, so an entry that was changed in
        // memory but never reached the file cannot be taken up again.
        if (k.dev == st.st_dev && k.ino == st.st_ino && k.size == uint64_t(st.st_size) && k.blockBytes == blockBytes
            && k.slotCount == slotsInFile && k.table == table) {
            table_ = std::move(k.table);
            freeSlots_ = std::move(k.freeSlots);
            blankPages_ = std::move(k.blankPages);
            // The vectors have been moved out, so the entry is reset and cannot match a later
            // open.
            k = KeptTable{};
            // Equal tables say nothing about the pages inside the slots, which another writer may
            // have programmed since. No page is taken as blank until this object fills a slot
            // itself.
            std::fill(blankPages_.begin(), blankPages_.end(), 0);
            return true;
        }
    }
    // From here the table may still be refused, and fail closes the descriptor, so the object must
    // not go on holding it.
    fd_ = -1;
    // A byte per slot, one more for the erased entry (0).
    std::vector<uint8_t> used(size_t(slotsInFile) + 1, 0);
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t e = table[b];
        if (e == kErased || e == kFactoryBad)
            continue;
        // Entries are slot + 1, so a file with 3 slots allows 1 to 3. A slot named twice would let
        // two blocks overwrite each other.
        if (e > slotsInFile || used[e])
            return fail(path + ": damaged card image (block " + std::to_string(b) + ")");
        used[e] = 1;
    }
    fd_ = fd;
    table_ = std::move(table);
    blankPages_.assign(blocks, 0);
    // In ascending order, which is a heap of the lowest first.
    freeSlots_.resize(slotCount_);
    size_t n = 0;
    for (uint32_t s = 0; s < slotCount_; ++s) {
        // Each slot is written at position n, but n moves on only past a free one, so a used slot
        // is overwritten by the next. With 4 slots and 0 and 2 in use, the list ends as 1, 3.
        freeSlots_[n] = s;
        n += !used[s + 1];
    }
    freeSlots_.resize(n);
    return true;
}

void CardImage::close()
{
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
        const std::lock_guard lock(g_keptLock);
        // The size is taken now because programming may have grown the file since open. There is
        // one entry, so closing another image replaces it.
        g_kept = KeptTable{st.st_dev, st.st_ino, uint64_t(st.st_size), blockBytes_, slotCount_,
                           std::move(table_), std::move(freeSlots_), std::move(blankPages_)};
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    table_.clear();
    blankPages_.clear();
    freeSlots_.clear();
}

bool CardImage::isFactoryBad(uint32_t block) const
{
    return block < blocks_ && table_[block] == kFactoryBad;
}

bool CardImage::isErased(uint32_t block) const
{
    return block < blocks_ && table_[block] == kErased;
}

uint32_t CardImage::storedBlocks() const
{
    return uint32_t(std::count_if(table_.begin(), table_.end(),
                                  [](uint32_t e) { return e != kErased && e != kFactoryBad; }));
}

// Widened to 64 bits before multiplying. With 1024 blocks of 16384 bytes, slot 2 lies at 4608 +
// 32768 = 37376.
uint64_t CardImage::slotOffset(uint32_t slot) const { return dataStart_ + uint64_t(slot) * blockBytes_; }

uint32_t CardImage::allPages() const
{
    const uint32_t pages = blockBytes_ / kPageSize;
    // Shifting a 32-bit value by 32 is undefined, so a full mask is given directly.
    return pages >= 32 ? ~0u : (1u << pages) - 1;
}

uint32_t CardImage::pagesOf(uint32_t offset, uint32_t count) const
{
    // Blocks of more than 32 pages are not followed page by page.
    if (count == 0 || blockBytes_ / kPageSize > 32)
        return 0;
    // A page touched only in part counts as touched. For pages 1 to 2, upTo is binary 111, and
    // removing the bits below page 1 leaves 110.
    const uint32_t first = offset / kPageSize, last = (offset + count - 1) / kPageSize;
    const uint32_t upTo = last >= 31 ? ~0u : (1u << (last + 1)) - 1;
    return upTo & ~((1u << first) - 1);
}

// The lowest free slot is taken first, so that where a block's data lies
// depends only on what the image holds, not on when it was opened.
uint32_t CardImage::takeFreeSlot()
{
    // Moves the lowest slot to the back of the vector. The heap must not be empty, which program
    // checks before calling.
    std::pop_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
    const uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
}

void CardImage::giveFreeSlot(uint32_t slot)
{
    freeSlots_.push_back(slot);
    std::push_heap(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
}

bool CardImage::writeEntry(uint32_t block)
{
    // Writes what table_ holds for this block, so callers set the entry in memory first.
    uint8_t e[4];
    writeU32le(e, table_[block]);
    return fullPwrite(fd_, e, 4, kHeadSize + 4ull * block);
}

bool CardImage::read(uint32_t block, uint32_t offset, uint8_t* data, uint32_t count)
{
    // Comparing count with the room left, not adding it to offset, keeps the sum from wrapping
    // round.
    if (fd_ < 0 || block >= blocks_ || offset > blockBytes_ || count > blockBytes_ - offset)
        return false;
    uint32_t e = table_[block];
    if (e == kErased) {
        std::memset(data, 0xFF, count);
        return true;
    }
    if (e == kFactoryBad) {
        // Factory marking: the first byte of the block is not 0xFF.
        std::memset(data, 0xFF, count);
        if (offset == 0 && count > 0)
            data[0] = 0x00;
        return true;
    }
    return fullPread(fd_, data, count, slotOffset(e - 1) + offset);
}

bool CardImage::program(uint32_t block, uint32_t offset, const uint8_t* data, uint32_t count)
{
    if (fd_ < 0 || block >= blocks_ || offset > blockBytes_ || count > blockBytes_ - offset
        || table_[block] == kFactoryBad)
        return false;
    const uint32_t touched = pagesOf(offset, count);
    if (table_[block] == kErased) {
        uint32_t slot;
        if (!freeSlots_.empty()) {
            slot = takeFreeSlot();
        } else {
            // No slot is free, so the next one past the end is used and the write below makes the
            // file grow.
            slot = slotCount_++;
        }
        // The slot of an erased block is filled in one write, 0xFF around
        // the data; the block counts as programmed only once the table says so.
        const uint8_t* whole = data;
        std::vector<uint8_t> merged;
        if (offset != 0 || count != blockBytes_) {
            merged.assign(blockBytes_, 0xFF);
            std::memcpy(merged.data() + offset, data, count);
            whole = merged.data();
        }
        if (!fullPwrite(fd_, whole, blockBytes_, slotOffset(slot))) {
            // The table still says erased, so whatever part was written belongs to no block, and
            // the slot can be filled again. This holds for a newly added slot as well.
            giveFreeSlot(slot);
            return false;
        }
        table_[block] = slot + 1;
        // The pages outside the data were just written as 0xFF, so a later program can skip
        // reading them.
        blankPages_[block] = allPages() & ~touched;
        return writeEntry(block);
    }
    const uint64_t at = slotOffset(table_[block] - 1) + offset;
    // Pages still blank since the block was programmed take the data as it is.
    if (touched != 0 && (blankPages_[block] & touched) == touched) {
        // Cleared before the write: if that fails partway, the pages are no longer known to be
        // blank and the next program reads them back.
        blankPages_[block] &= ~touched;
        return fullPwrite(fd_, data, count, at);
    }
    // Programming can only clear bits, so the stored bytes are read and ANDed with the new ones:
    // 0xF0 programmed with 0x3C becomes 0x30.
    std::vector<uint8_t> old(count);
    if (!fullPread(fd_, old.data(), count, at))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        old[i] &= data[i];
    blankPages_[block] &= ~touched;
    return fullPwrite(fd_, old.data(), count, at);
}

bool CardImage::erase(uint32_t block)
{
    if (fd_ < 0 || block >= blocks_ || table_[block] == kFactoryBad)
        return false;
    uint32_t e = table_[block];
    if (e == kErased)
        return true;
    table_[block] = kErased;
    blankPages_[block] = 0;
    // The old data stays in the slot, but it does not show through later, since program fills a
    // whole slot when it gives it to an erased block.
    giveFreeSlot(e - 1);
    return writeEntry(block);
}

} // namespace pld
