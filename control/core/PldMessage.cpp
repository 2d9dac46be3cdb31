// Message transfer between card channels and message files, under the
// journal so that an interrupted write or erasure can be completed later.
#include "core/FileIo.h"
#include "core/MessageFile.h"
#include "core/PldCore.h"
#include "sound/RegularFile.h"
#include "sound/RiffReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace pld {

namespace {
std::vector<uint32_t> channelBlocks(const uint8_t* h, int channel)
{
    std::vector<uint32_t> blocks;
    uint32_t n = hdrBlocks(h);
    for (uint32_t b = 1; b < n; ++b)
        if (hdrMap(h)[b] == uint8_t(channel))
            blocks.push_back(b);
    return blocks;
}

} // namespace

namespace {
// Where a message read goes: a file (see ReplacingFile), or the bytes of a
// WAV file added to those in memory.
class MessageOut {
public:
    MessageOut(const std::string* path, ReplacingFile::Mode mode, MessageBytes* bytes) : bytes_(bytes)
    {
        if (!bytes_)
            file_.emplace(*path, mode);
    }
    bool ok() const { return bytes_ || file_->ok(); }
    // Room for the whole message, so that it is not moved while it grows.
    bool reserve(size_t n)
    {
        try {
            if (bytes_ && bytes_->capacity() - bytes_->size() < n)
                bytes_->reserve(std::max(bytes_->size() + n, 2 * bytes_->capacity()));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }
    bool write(const uint8_t* data, size_t n)
    {
        if (!bytes_)
            return file_->write(data, n);
        try {
            bytes_->insert(bytes_->end(), data, data + n);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Room for n bytes to read into; append(k) then keeps the first k of
    // them. nullptr: the caller reads elsewhere and calls write().
    uint8_t* space(size_t n)
    {
        if (!bytes_)
            return file_->space(n);
        try {
            bytes_->resize(bytes_->size() + n);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        spaced_ = n;
        return bytes_->data() + bytes_->size() - n;
    }
    void append(size_t k)
    {
        if (bytes_)
            bytes_->resize(bytes_->size() - spaced_ + k);
        else
            file_->append(k);
    }
    int32_t commit() { return bytes_ ? int32_t(kDone) : file_->commit(); }

private:
    MessageBytes* bytes_;
    size_t spaced_ = 0;
    std::optional<ReplacingFile> file_;
};
} // namespace

int32_t PldCore::pldReadMessage(int channel, const std::string& fileName)
{
    return readMessage(channel, &fileName, nullptr);
}

int32_t PldCore::pldReadMessage(int channel, MessageBytes& wav)
{
    const size_t before = wav.size();
    const int32_t r = readMessage(channel, nullptr, &wav);
    if (r != kDone)
        wav.resize(before);
    return r;
}

int32_t PldCore::readMessage(int channel, const std::string* fileName, MessageBytes* wavOut)
{
    CardSession session(*this, CardSession::Tracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    PumpMessages();
    std::vector<uint8_t> cc(kSizeCC);
    if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
        return r;
    if (channel < 1 || channel > kChannels)
        return kBadChannel;
    if (hdrChannelBlocks(h.data(), channel) == 0 || (channel == kProgramChannel && cc[111] == 0x00))
        return kNoMessage;
    if (fileName && fileName->empty())
        return kNoFileName;
    std::vector<uint32_t> blocks = channelBlocks(h.data(), channel);
    if (blocks.empty())
        return kNoMessage;
    setLength(int32_t(blocks.size()));
    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint64_t stored = uint64_t(hdrChannelLength(h.data(), channel)) * kLengthUnit;

    MessageExt ext = fileName ? messageExtension(*fileName) : MessageExt::Wav;
    bool wav = channel < kProgramChannel && ext == MessageExt::Wav;
    bool raw = ext == MessageExt::Dat || (channel == kProgramChannel && ext == MessageExt::Bin);
    if (!wav && !raw)
        return kFileExtension;
    // What each block gives: a .WAV stops at the stored length, a raw file
    // writes its last block whole.
    const uint64_t wavBytes = std::min<uint64_t>(stored, uint64_t(blocks.size()) * B);
    if (wav && wavBytes == 0)
        return kNoMessage;   // a WAV with no sound in it would play nothing

    // Each block goes to the file as it is read.
    MessageOut out(fileName, stagedFiles_ ? ReplacingFile::Mode::Staged : ReplacingFile::Mode::Replace, wavOut);
    if (!out.ok())
        return kFileCreate;
    if (wav) {
        auto head = messageWavHeader(uint32_t(wavBytes));
        if (!out.reserve(head.size() + size_t(wavBytes + (wavBytes & 1))) || !out.write(head.data(), head.size()))
            return kFileWrite;
    } else if (!out.reserve(size_t(uint64_t(blocks.size()) * B))) {
        return kFileWrite;
    }
    std::vector<uint8_t> spare(B);
    uint64_t remaining = stored;
    for (size_t i = 0; i < blocks.size(); ++i) {
        PumpMessages();
        // The block goes straight into what waits to be written to the file.
        uint8_t* into = out.space(B);
        uint8_t* block = into ? into : spare.data();
        if (int32_t r = pldReadBlock(blocks[i], block))
            return r;
        const bool last = i + 1 == blocks.size();
        if (raw && channel == kProgramChannel && i == 0
            && std::all_of(block, block + 4, [](uint8_t b) { return b == 0xFF; }))
            return kNoMessage;
        uint32_t take = B;
        bool stop = last;
        if (remaining <= B || (raw && remaining > B && last)) {
            stop = true;
            take = raw ? (last ? B : uint32_t(remaining)) : uint32_t(std::min<uint64_t>(remaining, B));
        }
        if (into)
            out.append(take);
        else if (!out.write(block, take))
            return kFileWrite;
        remaining = remaining > B ? remaining - B : 0;
        addPosition();
        if (stop)
            break;
    }
    if (wav && (wavBytes & 1)) {
        const uint8_t pad = 0;
        if (!out.write(&pad, 1))
            return kFileWrite;
    }
    return out.commit();
}

// The header's new state after a write: the new blocks listed, the old ones
// (of a replace) free in the map, then erased once the header is on the card.
void PldCore::settleMessageWrite(uint8_t* h, int channel, int32_t outcome, uint32_t d, uint32_t written,
                                 uint32_t storedLength, const std::vector<uint32_t>& released)
{
    const uint32_t B = state_.geometry.bytesPerBlock();
    uint8_t* map = hdrMap(h);
    for (uint32_t b : released)
        map[b] = kOwnerFree;
    setHdrFree(h, hdrFree(h) + uint32_t(released.size()));
    if (outcome == kNoFreeWhileWriting) {
        setHdrFree(h, uint32_t(released.size()));
        setHdrChannelBlocks(h, channel, written);
        setHdrChannelLength(h, channel, uint32_t(uint64_t(written) * B / kLengthUnit));
    } else if (outcome == kDone) {
        setHdrFree(h, hdrFree(h) - d);
        setHdrChannelBlocks(h, channel, d);
        setHdrChannelLength(h, channel, storedLength);
    }
}

int32_t PldCore::completeMessageWrite(uint8_t* h, uint16_t journal, int channel, int32_t outcome,
                                      uint32_t d, uint32_t written, uint32_t storedLength,
                                      const std::vector<uint32_t>& released)
{
    settleMessageWrite(h, channel, outcome, d, written, storedLength, released);
    // A header that did not reach the card leaves the journal set, so the
    // repair finds the orphaned blocks.
    int32_t r = completeJournal(h, journal, 1, released);
    return outcome != kDone ? outcome : r;
}

// --- message batch -------------------------------------------------------------

void PldCore::hold(uint32_t block)
{
    MessageBatch& batch = state_.batch;
    if (block < batch.isHeld.size() && !batch.isHeld[block]) {
        batch.isHeld[block] = 1;
        batch.held.push_back(block);
    }
    batch.changed = true;
}

void PldCore::holdChannel(int channel)
{
    uint8_t* h = state_.batch.header.data();
    const uint32_t former = hdrChannelBlocks(h, channel);
    for (uint32_t b : channelBlocks(h, channel)) {
        hdrMap(h)[b] = kOwnerFree;
        hold(b);
    }
    setHdrFree(h, hdrFree(h) + former);
    setHdrChannelBlocks(h, channel, 0);
    setHdrChannelLength(h, channel, 0);
    state_.batch.changed = true;
}

uint32_t PldCore::writableFree() const
{
    const MessageBatch& batch = state_.batch;
    const uint32_t free = hdrFree(batch.header.data());
    return free > batch.held.size() ? free - uint32_t(batch.held.size()) : 0;
}

int32_t PldCore::resumeBatch()
{
    MessageBatch& batch = state_.batch;
    // The card may have been changed since the last call: it must still show
    // the header the batch began from and the journal the batch set.
    uint8_t page[kPageSize];
    int32_t r = pldIdentify();
    bool same = false;
    if (r == kDone)
        r = pldReadPages(0, 1, page);
    if (r == kDone && std::equal(page, page + kPageSize, batch.firstPage.begin())) {
        r = pldReadPages(uint32_t(batch.journal) * state_.geometry.pagesPerBlock, 1, page);
        same = r == kDone && page[0] == kJournalWriting;
    }
    if (!same) {
        // What the batch held stays for that card's repair.
        batch.drop();
        return r != kDone ? r : int32_t(kNoCard);
    }
    state_.cardKind = kKindUnit;
    journal_ = JournalCache{batch.journal, kJournalWriting, -1};
    return kDone;
}

int32_t PldCore::flushBatch(bool keepOpen)
{
    MessageBatch& batch = state_.batch;
    if (!batch.open)
        return kDone;
    uint8_t* h = batch.header.data();
    int32_t r = batch.changed ? pldWriteHeader(h) : int32_t(kDone);
    if (r == kDone)
        r = eraseReleased(h, batch.held);
    if (r == kDone)
        r = pldSetJournal(keepOpen ? kJournalWriting : kJournalIdle, batch.journal);
    if (r != kDone || !keepOpen) {
        batch.drop();
        return r;
    }
    batch.firstPage.assign(h, h + kPageSize);
    batch.held.clear();
    std::fill(batch.isHeld.begin(), batch.isHeld.end(), 0);
    batch.changed = false;
    return kDone;
}

int32_t PldCore::settleBatch()
{
    if (!state_.batch.open)
        return kDone;
    if (int32_t r = resumeBatch())
        return r;
    return flushBatch(false);
}

int32_t PldCore::pldSettleMessageBatch()
{
    if (!state_.batch.open)
        return kDone;
    CardSession session(*this, CardSession::Untracked);
    return settleBatch();
}

int32_t PldCore::pldEndMessageBatch()
{
    state_.batch.on = false;
    return pldSettleMessageBatch();
}

namespace {
// The message bytes of an opened file or of a file held in memory, handed
// out block by block. A file is read ahead several blocks at a time: a read
// per block would cost more than the block. A whole block in memory is
// handed out where it lies.
struct MessageSource {
    static constexpr uint64_t kReadAhead = 256 * 1024;
    const mk::sound::ByteSource& file;
    const uint8_t* memory;   // the same bytes, when they are in memory
    uint64_t offset;
    uint64_t length;
    std::unique_ptr<uint8_t[]> ahead{};   // not cleared first: the read fills it
    size_t aheadSize = 0, aheadRoom = 0;
    uint64_t aheadFrom = 0;
    // Block `index` of the message: in `spare`, or where it lies in memory.
    const uint8_t* take(uint8_t* spare, uint32_t B, uint32_t index)
    {
        const uint64_t from = uint64_t(index) * B;
        const size_t n = from >= length ? 0 : size_t(std::min<uint64_t>(B, length - from));
        if (memory && n == B)
            return memory + offset + from;
        if (n > 0 && memory)
            std::memcpy(spare, memory + offset + from, n);
        if (n > 0 && !memory && (from < aheadFrom || from + n > aheadFrom + aheadSize)) {
            const size_t want = size_t(std::min<uint64_t>(std::max<uint64_t>(kReadAhead, B), length - from));
            if (want > aheadRoom) {
                ahead.reset(new uint8_t[want]);
                aheadRoom = want;
            }
            aheadFrom = from;
            aheadSize = want;
            if (!file.read(offset + from, ahead.get(), want)) {
                aheadSize = 0;
                return nullptr;
            }
        }
        if (n > 0 && !memory)
            std::memcpy(spare, ahead.get() + (from - aheadFrom), n);
        std::fill(spare + n, spare + B, 0xFF);
        return spare;
    }
};
} // namespace

int32_t PldCore::pldWriteMessage(int channel, const std::string& fileName)
{
    return writeMessage(channel, fileName, nullptr);
}

int32_t PldCore::pldWriteMessage(int channel, std::span<const uint8_t> wav)
{
    return writeMessage(channel, std::string(), &wav);
}

int32_t PldCore::writeMessage(int channel, const std::string& fileName, const std::span<const uint8_t>* wav)
{
    CardSession session(*this, CardSession::Tracked);
    MessageBatch& batch = state_.batch;
    // Channel 96 (the program image and the CC flag that goes with it) is
    // written on its own.
    const bool batched = batch.on && channel != kProgramChannel;
    if (!batched)
        if (int32_t r = settleBatch())
            return r;
    std::vector<uint8_t> header(kHeaderSize);
    uint8_t* h = header.data();
    uint16_t journal = 0xFFFF;
    if (batched && batch.open) {
        if (int32_t r = resumeBatch())
            return r;
        if (channel < 1 || channel > kChannels)
            return kBadChannel;
        h = batch.header.data();
        journal = batch.journal;
    } else {
        if (int32_t r = openUnitCard(h))
            return r;
        if (channel < 1 || channel > kChannels)
            return kBadChannel;
        journal = pldFindJournalBlock(h, hdrBlocks(h));
        // Without a journal nothing could be completed after an interruption.
        if (journal == 0xFFFF)
            return kBrokenCard;
        // An interrupted operation is repaired first: new blocks over blocks
        // it left behind would read back wrong.
        if (int32_t r = refusePendingJournal(h))
            return r;
        if (batched) {
            if (int32_t r = pldSetJournal(kJournalWriting, journal))
                return r;
            batch.open = true;
            batch.changed = false;
            batch.journal = journal;
            batch.header = header;
            batch.firstPage.assign(h, h + kPageSize);
            batch.held.clear();
            batch.isHeld.assign(hdrBlocks(h), 0);
            h = batch.header.data();
        }
    }
    const uint32_t N = hdrBlocks(h);

    if (!wav && fileName.empty()) {
        setLength(hdrChannelBlocks(h, channel));
        if (batched) {
            holdChannel(channel);
            return kDone;
        }
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h, channel, N))
            return r;
        return completeMessageWrite(h, journal, channel, kDone, 0, 0, 0, {});
    }

    PumpMessages();
    MessageExt ext = wav ? MessageExt::Wav : messageExtension(fileName);
    if (channel == kProgramChannel && ext == MessageExt::Hex)
        return hexToChannel96(h, journal, fileName);
    const bool program = channel == kProgramChannel && (ext == MessageExt::Dat || ext == MessageExt::Bin);
    if (program) {
        std::vector<uint8_t> cc(kSizeCC);
        if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h))
            return r;
        if (std::all_of(cc.begin(), cc.end(), [](uint8_t b) { return b == 0xFF; }))
            return kNoData;
    }
    bool allowed = channel < kProgramChannel ? (ext == MessageExt::Wav || ext == MessageExt::Dat)
                                             : (ext == MessageExt::Dat || ext == MessageExt::Bin);
    if (!allowed)
        return kFileExtension;
    // Only the header of the file is looked at before the sizes are known.
    std::optional<mk::sound::FileSource> onDisk;
    std::optional<mk::sound::BufferSource> inMemory;
    if (wav) {
        inMemory.emplace(*wav);
    } else {
        onDisk.emplace(fileName);
        // A FIFO or a device is no message (and is never waited on).
        if (!onDisk->ok())
            return onDisk->error() == EINVAL ? kFileFormat : kFileOpen;
    }
    const mk::sound::ByteSource& file = wav ? static_cast<const mk::sound::ByteSource&>(*inMemory) : *onDisk;
    MessageSource src{file, wav ? wav->data() : nullptr, 0, file.size()};
    if (ext == MessageExt::Wav) {
        uint32_t n = 0;
        if (!acceptMessageWav(file, src.offset, n))
            return kFileFormat;
        src.length = n;
    } else if (channel == kProgramChannel) {
        uint8_t maker[7], model[7];
        if (file.size() != kProgramImageSize || !file.read(3, maker, 7) || !file.read(130816, model, 7)
            || std::memcmp(maker, kProgramMakerMark, 7) != 0 || std::memcmp(model, kProgramModelMark, 7) != 0)
            return kFileFormat;
    }

    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint32_t own = hdrChannelBlocks(h, channel);
    const uint64_t d64 = (src.length + B - 1) / B;
    setLength(int32_t(std::min<uint64_t>(own + d64, INT32_MAX)));
    if (own + hdrFree(h) < d64)
        return kNoFreeBlock;
    const uint32_t d = uint32_t(d64);
    const uint32_t stored = uint32_t(src.length / kLengthUnit);

    PumpMessages();
    // A replace writes the new message beside the old one when the card has
    // room for both (and for the new CC of a program image); otherwise the
    // old message has to go first. In a batch, blocks that earlier messages
    // replaced are erased first when the free ones are short.
    if (batched && writableFree() < d && !batch.held.empty())
        if (int32_t r = flushBatch(true))
            return r;
    const uint32_t writable = batched ? writableFree() : hdrFree(h);
    std::vector<uint32_t> released;
    if (own > 0 && writable >= d + (program ? 1u : 0u)) {
        released = channelBlocks(h, channel);
    } else if (own > 0 && batched) {
        holdChannel(channel);
        if (int32_t r = flushBatch(true))
            return r;
    } else if (own > 0) {
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h, channel, N))
            return r;
        if (int32_t r = pldSetJournal(kJournalIdle, journal))
            return r;
    }
    if ((batched ? writableFree() : hdrFree(h)) < d) {
        if (batched) {
            const int32_t r = flushBatch(false);
            return r != kDone ? r : int32_t(kNoFreeAfterErase);
        }
        return completeMessageWrite(h, journal, channel, kNoFreeAfterErase, d, 0, 0, {});
    }
    if (!batched)
        if (int32_t r = pldSetJournal(kJournalWriting, journal))
            return r;

    // In a batch, a write that fails leaves the message as it was: the
    // header goes back to how it stood, the blocks written are held for
    // erasure, and what the batch held before is written at once.
    std::vector<uint8_t> before;
    std::vector<uint32_t> taken;
    if (batched)
        before.assign(h, h + kHeaderSize);
    auto fail = [&](int32_t r) {
        if (!batched)
            return r;   // header unwritten: the journal keeps 0 for the repair
        std::copy(before.begin(), before.end(), h);
        for (uint32_t b : taken)
            hold(b);
        flushBatch(false);
        return r;
    };

    std::vector<uint8_t> block(B);
    const uint8_t* data = nullptr;   // the block being written
    uint8_t* map = hdrMap(h);
    uint32_t written = 0, next = 1;
    bool retained = false;
    int32_t outcome = kDone;
    while (written < d) {
        PumpMessages();
        while (next < N && (map[next] != kOwnerFree || (batched && batch.isHeld[next])))
            ++next;
        if (next >= N) {
            outcome = kNoFreeWhileWriting;
            break;
        }
        uint32_t b = next++;
        map[b] = uint8_t(channel);
        taken.push_back(b);
        if (!retained && !(data = src.take(block.data(), B, written)))
            return fail(kFileOpen);
        PumpMessages();
        int32_t r = pldWriteBlock(b, data);
        if (r == kWriteError) {
            markHdrFreeBlockBad(h, b);
            retained = true;
            continue;
        }
        if (r != kDone)
            return fail(r);
        retained = false;
        ++written;
        addPosition();
    }
    if (outcome == kDone && program) {
        // The program flag only once the whole image is on the card; the new
        // CC switches with the same header.
        std::vector<uint8_t> cc(kSizeCC);
        if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h))
            return r;
        cc[111] = 1;
        uint32_t oldCC = UINT32_MAX;
        if (int32_t r = stageArea(h, kOwnerCC, cc.data(), kSizeCC, oldCC))
            return r;
        if (oldCC != UINT32_MAX) {
            // The new CC takes a free block; the old one is freed with the
            // old message's blocks once the header lists the new one.
            setHdrFree(h, hdrFree(h) - 1u);
            released.push_back(oldCC);
        }
    }
    if (!batched)
        return completeMessageWrite(h, journal, channel, outcome, d, written, stored, released);
    settleMessageWrite(h, channel, outcome, d, written, stored, released);
    batch.changed = true;
    if (outcome == kNoFreeWhileWriting)   // the blocks held before are free as well
        setHdrFree(h, hdrFree(h) + uint32_t(batch.held.size()));
    for (uint32_t b : released)
        hold(b);
    if (outcome != kDone) {
        const int32_t r = flushBatch(false);
        return r != kDone ? r : outcome;
    }
    return kDone;
}

int32_t PldCore::hexToChannel96(uint8_t* h, uint16_t journal, const std::string& fileName)
{
    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint32_t N = hdrBlocks(h);
    const uint32_t own = hdrChannelBlocks(h, kProgramChannel);
    // The image is taken to need 8 blocks before the file is read.
    if (own + hdrFree(h) < 8)
        return kNoFreeBlock;
    setLength(int32_t(own + 8));
    const int fd = mk::sound::openRegularFile(fileName);
    if (fd < 0)
        return errno == EINVAL ? kFileFormat : kFileOpen;
    std::FILE* text = ::fdopen(fd, "rb");
    if (!text) {
        ::close(fd);
        return kFileOpen;
    }
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{text};
    // First pass: the image's size, never more than the card could take.
    uint64_t size = 0;
    HexSink count = [](const uint8_t*, size_t) { return true; };
    HexResult parsed = readHexImage(text, uint64_t(own + hdrFree(h)) * B, count, size);
    if (parsed == HexResult::TooLarge)
        return kNoFreeBlock;
    if (parsed != HexResult::Ok)
        return kFileFormat;
    const uint32_t d = uint32_t((size + B - 1) / B);
    setLength(int32_t(own + d));
    PumpMessages();

    std::vector<uint32_t> released;
    if (own > 0 && hdrFree(h) >= d) {
        released = channelBlocks(h, kProgramChannel);
    } else {
        if (int32_t r = pldSetJournal(kProgramChannel, journal))
            return r;
        if (int32_t r = pldFreeMessage(h, kProgramChannel, N))
            return r;
    }
    if (hdrFree(h) < d)
        return completeMessageWrite(h, journal, kProgramChannel, kNoFreeAfterErase, d, 0, 0, {});
    if (int32_t r = pldSetJournal(kJournalWriting, journal))
        return r;

    // Second pass: each whole block goes to the next free block.
    std::vector<uint8_t> block(B, 0xFF);
    uint32_t fill = 0, written = 0, start = 1;
    int32_t failure = kDone;
    auto flush = [&] {
        PumpMessages();
        int32_t wr = kDone;
        uint16_t at = pldFlushToFreeBlock(B, start, N, hdrMap(h), wr, kOwnerProgram, block.data());
        if (at == 0xFFFF) {
            failure = kNoFreeWhileWriting;
            return false;
        }
        if (wr != kDone) {
            failure = wr;
            return false;
        }
        start = at;
        ++written;
        addPosition();
        fill = 0;
        std::fill(block.begin(), block.end(), 0xFF);
        return true;
    };
    HexSink toBlocks = [&](const uint8_t* p, size_t n) {
        while (n) {
            size_t take = std::min<size_t>(n, B - fill);
            std::memcpy(block.data() + fill, p, take);
            fill += uint32_t(take);
            p += take;
            n -= take;
            if (fill == B && !flush())
                return false;
        }
        return true;
    };
    std::rewind(text);
    parsed = readHexImage(text, size, toBlocks, size);
    if (parsed == HexResult::Ok && fill > 0) {
        fill = B;
        flush();
    }
    if (failure == kNoFreeWhileWriting)
        return completeMessageWrite(h, journal, kProgramChannel, kNoFreeWhileWriting, d, written, 0, released);
    if (failure != kDone)
        return failure;   // the journal keeps 0 for the repair
    if (parsed != HexResult::Ok)
        return kFileFormat;   // the file changed under us; the repair erases what was written
    return completeMessageWrite(h, journal, kProgramChannel, kDone, written, written,
                                uint32_t(uint64_t(written) * B / kLengthUnit), released);
}

int32_t PldCore::pldReadMsgData(int channel, uint32_t k, uint8_t* buffer, uint32_t& byteCount)
{
    CardSession session(*this, CardSession::Untracked);
    std::vector<uint8_t> h(kHeaderSize);
    byteCount = 0;
    if (int32_t r = openUnitCard(h.data()))
        return r;
    if (channel < 1 || channel > kChannels)
        return kBadChannel;
    uint32_t count = hdrChannelBlocks(h.data(), channel);
    if (count == 0)
        return kNoMessage;
    if (count < k)
        return kNoBlock;
    if (k == 0)
        return kDone;
    std::vector<uint32_t> blocks = channelBlocks(h.data(), channel);
    if (blocks.size() < k)
        return kNoBlock;
    const uint32_t B = state_.geometry.bytesPerBlock();
    uint64_t r = uint64_t(hdrChannelLength(h.data(), channel)) * kLengthUnit;
    for (uint32_t i = 0; i + 1 < k; ++i)
        r = r > B ? r - B : 0;
    PumpMessages();
    byteCount = k == blocks.size() ? uint32_t(std::min<uint64_t>(r, B)) : B;
    return pldReadBlock(blocks[k - 1], buffer);
}

} // namespace pld
