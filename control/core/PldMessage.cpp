// Message transfer between card channels and message files, under the
// journal so that an interrupted write or erasure can be completed later.
#include "core/FileIo.h"
#include "core/MessageFile.h"
#include "core/PldCore.h"
#include "sound/RiffReader.h"

#include <algorithm>
#include <cstring>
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

int32_t PldCore::pldReadMessage(int channel, const std::string& fileName)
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
    if (fileName.empty())
        return kNoFileName;
    std::vector<uint32_t> blocks = channelBlocks(h.data(), channel);
    if (blocks.empty())
        return kNoMessage;
    setLength(int32_t(blocks.size()));
    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint64_t stored = uint64_t(hdrChannelLength(h.data(), channel)) * kLengthUnit;

    MessageExt ext = messageExtension(fileName);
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
    ReplacingFile out(fileName, stagedFiles_ ? ReplacingFile::Mode::Staged : ReplacingFile::Mode::Replace);
    if (!out.ok())
        return kFileCreate;
    if (wav) {
        auto head = messageWavHeader(uint32_t(wavBytes));
        if (!out.write(head.data(), head.size()))
            return kFileWrite;
    }
    std::vector<uint8_t> block(B);
    uint64_t remaining = stored;
    for (size_t i = 0; i < blocks.size(); ++i) {
        PumpMessages();
        if (int32_t r = pldReadBlock(blocks[i], block.data()))
            return r;
        const bool last = i + 1 == blocks.size();
        if (raw && channel == kProgramChannel && i == 0
            && std::all_of(block.begin(), block.begin() + 4, [](uint8_t b) { return b == 0xFF; }))
            return kNoMessage;
        uint32_t take = B;
        bool stop = last;
        if (remaining <= B || (raw && remaining > B && last)) {
            stop = true;
            take = raw ? (last ? B : uint32_t(remaining)) : uint32_t(std::min<uint64_t>(remaining, B));
        }
        if (!out.write(block.data(), take))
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
int32_t PldCore::completeMessageWrite(uint8_t* h, uint16_t journal, int channel, int32_t outcome,
                                      uint32_t d, uint32_t written, uint32_t storedLength,
                                      const std::vector<uint32_t>& released)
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
    // A header that did not reach the card leaves the journal set, so the
    // repair finds the orphaned blocks.
    int32_t r = completeJournal(h, journal, 1, released);
    return outcome != kDone ? outcome : r;
}

namespace {
// The message bytes of an opened file, handed out block by block. The file
// is read ahead several blocks at a time: a read per block would cost more
// than the block.
struct MessageSource {
    static constexpr uint64_t kReadAhead = 256 * 1024;
    const mk::sound::ByteSource& file;
    uint64_t offset;
    uint64_t length;
    std::vector<uint8_t> ahead{};
    uint64_t aheadFrom = 0;
    bool fill(uint8_t* block, uint32_t B, uint32_t index)
    {
        std::fill(block, block + B, 0xFF);
        const uint64_t from = uint64_t(index) * B;
        if (from >= length)
            return true;
        const size_t n = size_t(std::min<uint64_t>(B, length - from));
        if (from < aheadFrom || from + n > aheadFrom + ahead.size()) {
            ahead.resize(size_t(std::min<uint64_t>(std::max<uint64_t>(kReadAhead, B), length - from)));
            aheadFrom = from;
            if (!file.read(offset + from, ahead.data(), ahead.size())) {
                ahead.clear();
                return false;
            }
        }
        std::memcpy(block, ahead.data() + (from - aheadFrom), n);
        return true;
    }
};
} // namespace

int32_t PldCore::pldWriteMessage(int channel, const std::string& fileName)
{
    CardSession session(*this, CardSession::Tracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    if (channel < 1 || channel > kChannels)
        return kBadChannel;
    const uint32_t N = hdrBlocks(h.data());
    const uint16_t journal = pldFindJournalBlock(h.data(), N);
    // Without a journal nothing could be completed after an interruption.
    if (journal == 0xFFFF)
        return kBrokenCard;
    // An interrupted operation is repaired first: new blocks over blocks it
    // left behind would read back wrong.
    if (int32_t r = refusePendingJournal(h.data()))
        return r;

    if (fileName.empty()) {
        setLength(hdrChannelBlocks(h.data(), channel));
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h.data(), channel, N))
            return r;
        return completeMessageWrite(h.data(), journal, channel, kDone, 0, 0, 0, {});
    }

    PumpMessages();
    MessageExt ext = messageExtension(fileName);
    if (channel == kProgramChannel && ext == MessageExt::Hex)
        return hexToChannel96(h.data(), journal, fileName);
    const bool program = channel == kProgramChannel && (ext == MessageExt::Dat || ext == MessageExt::Bin);
    if (program) {
        std::vector<uint8_t> cc(kSizeCC);
        if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
            return r;
        if (std::all_of(cc.begin(), cc.end(), [](uint8_t b) { return b == 0xFF; }))
            return kNoData;
    }
    bool allowed = channel < kProgramChannel ? (ext == MessageExt::Wav || ext == MessageExt::Dat)
                                             : (ext == MessageExt::Dat || ext == MessageExt::Bin);
    if (!allowed)
        return kFileExtension;
    // Only the header of the file is looked at before the sizes are known.
    mk::sound::FileSource file(fileName);
    if (!file.ok())
        return kFileOpen;
    MessageSource src{file, 0, file.size()};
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
    const uint32_t own = hdrChannelBlocks(h.data(), channel);
    const uint64_t d64 = (src.length + B - 1) / B;
    setLength(int32_t(std::min<uint64_t>(own + d64, INT32_MAX)));
    if (own + hdrFree(h.data()) < d64)
        return kNoFreeBlock;
    const uint32_t d = uint32_t(d64);
    const uint32_t stored = uint32_t(src.length / kLengthUnit);

    PumpMessages();
    // A replace writes the new message beside the old one when the card has
    // room for both (and for the new CC of a program image); otherwise the
    // old message has to go first.
    std::vector<uint32_t> released;
    if (own > 0 && hdrFree(h.data()) >= d + (program ? 1u : 0u)) {
        released = channelBlocks(h.data(), channel);
    } else if (own > 0) {
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h.data(), channel, N))
            return r;
        if (int32_t r = pldSetJournal(kJournalIdle, journal))
            return r;
    }
    if (hdrFree(h.data()) < d)
        return completeMessageWrite(h.data(), journal, channel, kNoFreeAfterErase, d, 0, 0, {});
    if (int32_t r = pldSetJournal(kJournalWriting, journal))
        return r;

    std::vector<uint8_t> block(B);
    uint8_t* map = hdrMap(h.data());
    uint32_t written = 0, next = 1;
    bool retained = false;
    int32_t outcome = kDone;
    while (written < d) {
        PumpMessages();
        while (next < N && map[next] != kOwnerFree)
            ++next;
        if (next >= N) {
            outcome = kNoFreeWhileWriting;
            break;
        }
        uint32_t b = next++;
        map[b] = uint8_t(channel);
        if (!retained && !src.fill(block.data(), B, written))
            return kFileOpen;   // header unwritten: the journal keeps 0 for the repair
        PumpMessages();
        int32_t r = pldWriteBlock(b, block.data());
        if (r == kWriteError) {
            markHdrFreeBlockBad(h.data(), b);
            retained = true;
            continue;
        }
        if (r != kDone)
            return r;   // header unwritten: the journal keeps 0 for the repair
        retained = false;
        ++written;
        addPosition();
    }
    if (outcome == kDone && program) {
        // The program flag only once the whole image is on the card; the new
        // CC switches with the same header.
        std::vector<uint8_t> cc(kSizeCC);
        if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
            return r;
        cc[111] = 1;
        uint32_t oldCC = UINT32_MAX;
        if (int32_t r = stageArea(h.data(), kOwnerCC, cc.data(), kSizeCC, oldCC))
            return r;
        if (oldCC != UINT32_MAX) {
            // The new CC takes a free block; the old one is freed with the
            // old message's blocks once the header lists the new one.
            setHdrFree(h.data(), hdrFree(h.data()) - 1u);
            released.push_back(oldCC);
        }
    }
    return completeMessageWrite(h.data(), journal, channel, outcome, d, written, stored, released);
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
    std::FILE* text = std::fopen(fileName.c_str(), "rb");
    if (!text)
        return kFileOpen;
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
