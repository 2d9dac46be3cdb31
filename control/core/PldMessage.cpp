// Message transfer between card channels and message files, under the
// journal so that an interrupted write or erasure can be completed later.
#include "FileIo.h"
#include "MessageFile.h"
#include "PldCore.h"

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

bool hasProgramMarks(const std::vector<uint8_t>& image)
{
    return image.size() == kProgramImageSize && std::memcmp(&image[3], kProgramMakerMark, 7) == 0
           && std::memcmp(&image[130816], kProgramModelMark, 7) == 0;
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
    uint64_t remaining = uint64_t(hdrChannelLength(h.data(), channel)) * kLengthUnit;

    MessageExt ext = messageExtension(fileName);
    bool wav = channel < kProgramChannel && ext == MessageExt::Wav;
    bool raw = ext == MessageExt::Dat || (channel == kProgramChannel && ext == MessageExt::Bin);
    if (!wav && !raw)
        return kFileExtension;

    std::vector<uint8_t> out;
    std::vector<uint8_t> block(B);
    for (size_t i = 0; i < blocks.size(); ++i) {
        PumpMessages();
        if (int32_t r = pldReadBlock(blocks[i], block.data()))
            return r;
        bool last = i + 1 == blocks.size();
        if (raw) {
            if (channel == kProgramChannel && i == 0
                && std::all_of(block.begin(), block.begin() + 4, [](uint8_t b) { return b == 0xFF; }))
                return kNoMessage;
            if (remaining > B && !last) {
                out.insert(out.end(), block.begin(), block.end());
                remaining -= B;
                addPosition();
                continue;
            }
            out.insert(out.end(), block.begin(), block.begin() + (last ? B : uint32_t(remaining)));
            addPosition();
            break;
        }
        if (remaining <= B) {
            out.insert(out.end(), block.begin(), block.begin() + uint32_t(remaining));
            addPosition();
            break;
        }
        out.insert(out.end(), block.begin(), block.end());
        remaining -= B;
        addPosition();
        if (last)
            break;
    }
    if (wav) {
        // A WAV with no sound in it would be a file that plays nothing.
        if (out.empty())
            return kNoMessage;
        out = makeMessageWav(out.data(), uint32_t(out.size()));
    }
    return writeFileReplacing(fileName, out);
}

int32_t PldCore::completeMessageWrite(uint8_t* h, uint16_t journal, int channel, int32_t outcome,
                                      uint32_t d, uint32_t written, uint32_t storedLength)
{
    const uint32_t B = state_.geometry.bytesPerBlock();
    if (outcome == kNoFreeWhileWriting) {
        setHdrFree(h, 0);
        setHdrChannelBlocks(h, channel, written);
        setHdrChannelLength(h, channel, uint32_t(uint64_t(written) * B / kLengthUnit));
    } else if (outcome == kDone) {
        setHdrFree(h, hdrFree(h) - d);
        setHdrChannelBlocks(h, channel, d);
        setHdrChannelLength(h, channel, storedLength);
    }
    // A header that did not reach the card leaves the journal set, so the
    // repair finds the orphaned blocks.
    if (int32_t r = pldWriteHeader(h))
        return r;
    int32_t r = pldSetJournal(kJournalIdle, journal);
    return outcome != kDone ? outcome : r;
}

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

    if (fileName.empty()) {
        setLength(hdrChannelBlocks(h.data(), channel));
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h.data(), channel, N))
            return r;
        return completeMessageWrite(h.data(), journal, channel, kDone, 0, 0, 0);
    }

    PumpMessages();
    MessageExt ext = messageExtension(fileName);
    if (channel == kProgramChannel && ext == MessageExt::Hex)
        return hexToChannel96(h.data(), journal, fileName);
    if (channel == kProgramChannel && (ext == MessageExt::Dat || ext == MessageExt::Bin)) {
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
    std::vector<uint8_t> file;
    if (!readWholeFile(fileName, file))
        return kFileOpen;
    size_t offset = 0;
    uint32_t n = 0;
    if (ext == MessageExt::Wav) {
        if (!acceptMessageWav(file, offset, n))
            return kFileFormat;
    } else {
        n = uint32_t(std::min<size_t>(file.size(), UINT32_MAX));
        if (channel == kProgramChannel && !hasProgramMarks(file))
            return kFileFormat;
    }

    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint32_t d = uint32_t((uint64_t(n) + B - 1) / B);
    const uint32_t own = hdrChannelBlocks(h.data(), channel);
    setLength(int32_t(own + d));
    const uint32_t stored = n / kLengthUnit;
    if (own + hdrFree(h.data()) < d)
        return kNoFreeBlock;

    PumpMessages();
    if (own > 0) {
        if (int32_t r = pldSetJournal(uint8_t(channel), journal))
            return r;
        if (int32_t r = pldFreeMessage(h.data(), channel, N))
            return r;
        if (int32_t r = pldSetJournal(kJournalIdle, journal))
            return r;
    }
    if (hdrFree(h.data()) < d)
        return completeMessageWrite(h.data(), journal, channel, kNoFreeAfterErase, d, 0, 0);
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
        if (!retained) {
            uint64_t from = uint64_t(written) * B;
            std::fill(block.begin(), block.end(), 0xFF);
            if (from < n)
                std::memcpy(block.data(), file.data() + offset + from, size_t(std::min<uint64_t>(B, n - from)));
        }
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
    if (outcome == kDone && channel == kProgramChannel) {
        // The program flag only once the whole image is on the card.
        std::vector<uint8_t> cc(kSizeCC);
        if (int32_t r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
            return r;
        cc[111] = 1;
        if (int32_t r = pldWriteSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()))
            return r;
    }
    return completeMessageWrite(h.data(), journal, channel, outcome, d, written, stored);
}

int32_t PldCore::hexToChannel96(uint8_t* h, uint16_t journal, const std::string& fileName)
{
    // The whole image is read and checked before the old one is touched.
    std::vector<uint8_t> text, image;
    if (!readWholeFile(fileName, text))
        return kFileOpen;
    if (!parseHexImage(text, image))
        return kFileFormat;
    const uint32_t B = state_.geometry.bytesPerBlock();
    const uint32_t N = hdrBlocks(h);
    const uint32_t d = uint32_t((uint64_t(image.size()) + B - 1) / B);
    const uint32_t own = hdrChannelBlocks(h, kProgramChannel);
    if (own + hdrFree(h) < d)
        return kNoFreeBlock;
    setLength(int32_t(own + d));
    PumpMessages();
    if (int32_t r = pldSetJournal(kProgramChannel, journal))
        return r;
    if (int32_t r = pldFreeMessage(h, kProgramChannel, N))
        return r;
    if (hdrFree(h) < d)
        return completeMessageWrite(h, journal, kProgramChannel, kNoFreeAfterErase, d, 0, 0);
    if (int32_t r = pldSetJournal(kJournalWriting, journal))
        return r;
    std::vector<uint8_t> block(B, 0xFF);
    uint32_t written = 0, start = 1;
    for (uint32_t i = 0; i < d; ++i) {
        PumpMessages();
        std::fill(block.begin(), block.end(), 0xFF);
        uint64_t from = uint64_t(i) * B;
        std::memcpy(block.data(), image.data() + from, size_t(std::min<uint64_t>(B, image.size() - from)));
        int32_t wr = kDone;
        uint16_t at = pldFlushToFreeBlock(B, start, N, hdrMap(h), wr, kOwnerProgram, block.data());
        if (at == 0xFFFF)
            return completeMessageWrite(h, journal, kProgramChannel, kNoFreeWhileWriting, d, written, 0);
        if (wr != kDone)
            return wr;
        start = at;
        ++written;
        addPosition();
    }
    return completeMessageWrite(h, journal, kProgramChannel, kDone, written, written,
                                uint32_t(uint64_t(written) * B / kLengthUnit));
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
