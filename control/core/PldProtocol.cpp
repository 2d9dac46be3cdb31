// The PLD-740 command exchange: frame out, reply in, data phase.
#include "core/PldCore.h"

#include <chrono>
#include <cstring>

namespace pld {

namespace {
// Maps the low four bits of a command code to the byte that awaitReply must find in reply[5], so a
// late reply to a different command is not taken for this one.
uint8_t expectedEcho(uint8_t low)
{
    switch (low) {
    case 1: return 0x33;
    case 2: return 0x44;
    case 3: return 0x11;
    case 4: return 0x22;
    default: return 0;
    }
}

// Base-2 logarithm of the block size in pages, so that a page address shifted right by it gives
// the block number. Sizes other than 32 and 16 are treated as 8.
int blockShift(uint8_t pagesPerBlock) { return pagesPerBlock == 32 ? 5 : pagesPerBlock == 16 ? 4 : 3; }
} // namespace

PldCore::PldCore(Transport& transport, ModuleState& state, Hooks hooks)
    : transport_(transport), state_(state), hooks_(std::move(hooks))
{
}

int64_t PldCore::now() const
{
    if (hooks_.nowMs)
        return hooks_.nowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void PldCore::PumpMessages()
{
    if (hooks_.pumpMessages)
        hooks_.pumpMessages();
}

void PldCore::setPosition(int32_t position)
{
    state_.position = position;
    if (hooks_.progress)
        hooks_.progress(state_.position, state_.length);
}

void PldCore::setLength(int32_t length)
{
    state_.length = length;
    if (hooks_.progress)
        hooks_.progress(state_.position, state_.length);
}

// Fills all 32 bytes of frame, which the caller must provide. With 32 pages per block, page 75
// goes out as block 2 in bytes 9 and 10 and page 11 in byte 11. For code 0x04 the address bytes
// stay zero.
size_t PldCore::pldMakeCommand(uint8_t code, uint32_t pageAddress, uint8_t ppb, uint8_t* frame)
{
    std::memset(frame, 0, 32);
    std::memcpy(frame, "PLD-740 ", 8);
    // Bit 0x10 marks a whole-block command and is stripped here: 0x12 is sent as 0x02, with
    // frame[12] set to 1 and frame[11] holding the last page index of the block.
    frame[8] = uint8_t(code & 0xEF);
    if (code != 0x04) {
        if (ppb == 0)
            ppb = 8;
        writeU16le(frame + 9, uint16_t(pageAddress >> blockShift(ppb)));
        frame[11] = (code & 0x10) ? uint8_t(ppb - 1) : uint8_t(pageAddress & (ppb - 1u));
        frame[12] = (code & 0x10) ? 1 : 0;
    }
    std::memcpy(frame + 24, " PLD-END", 8);
    return 32;
}

void PldCore::pldDisconnect()
{
    transport_.close();
    state_.connected = false;
    // What is cached about the journal belongs to the card seen over this connection; the next
    // connection may find another card.
    journal_ = JournalCache{};
}

int32_t PldCore::awaitReply(uint8_t expected, int32_t timeoutResult, uint8_t* reply)
{
    // The clock is read once per read: on some machines a reading costs
    // as much as an emulated command.
    const int64_t t0 = now();
    int64_t spent = 0;
    for (;;) {
        std::memset(reply, 0, 8);
        size_t got = 0;
        // All reads of one wait share a single budget, so stray replies cannot prolong it. The
        // timeout passed down is kept at 1 ms or more.
        int64_t left = hooks_.replyBudgetMs - spent;
        bool ok = transport_.read(reply, 8, got, int(left > 0 ? left : 1));
        spent = now() - t0;
        // Time is checked before the result, so even a matching reply counts as a timeout once the
        // budget is used up.
        if (spent >= hooks_.replyBudgetMs)
            return timeoutResult;
        if (!ok)
            return kUsbReadFailed;
        if (got == 8 && reply[5] == expected)
            return kDone;
        // nothing yet, or a late reply of an earlier command: read on
    }
}

int32_t PldCore::pldSendCommand(uint8_t code, uint32_t pageAddress, uint8_t* data)
{
    // Only an identify command fills this in again; after any other command it reads 0.
    state_.firmwareVersion = 0;
    if (!state_.connected) {
        if (!transport_.discover())
            return kNoDriver;
        pldDisconnect();
        if (!transport_.open())
            return kNoResponse;
        state_.connected = true;
    }
    const uint8_t low = code & 0x0F;
    const bool whole = (code & 0x10) != 0;
    uint8_t frame[32];
    uint8_t reply[8];
    auto sendFrame = [&] {
        pldMakeCommand(code, pageAddress, state_.geometry.pagesPerBlock, frame);
        size_t written = 0;
        return transport_.write(frame, 32, written) && written == 32;
    };
    if (!sendFrame())
        return kUsbWriteFailed;

    // A status of 0xEE asks for the frame again. The first two are answered with a resend and the
    // third ends the command, so a frame goes out at most three times.
    int resends = 0;
    for (;;) {
        if (int32_t r = awaitReply(expectedEcho(low), kReplyTimeout, reply))
            return r;
        if (low == 4)
            state_.firmwareVersion = uint16_t(reply[6] << 8 | reply[7]);
        uint8_t status = reply[0];
        if (status == 0x55)
            break;
        if (status == 0xAA)
            return kUsbRefused;
        if (status == 0xBB)
            return kEraseError;
        if (status == 0xFF)
            return kNoCard;
        if (status != 0xEE)
            return kUsbReadFailed;
        if (++resends >= 3)
            return kUsbReadFailed;
        if (!sendFrame())
            return kUsbWriteFailed;
    }

    const uint32_t length = whole ? state_.geometry.bytesPerBlock() : kPageSize;
    switch (low) {
    case 2: {
        const int64_t t0 = now();
        int64_t spent = 0;
        for (;;) {
            size_t got = 0;
            int64_t left = hooks_.replyBudgetMs - spent;
            bool ok = transport_.read(data, length, got, int(left > 0 ? left : 1));
            spent = now() - t0;
            if (spent >= hooks_.replyBudgetMs)
                return kDataTimeout;
            if (!ok)
                return kUsbReadFailed;
            if (got == 0 || got == 8)
                continue;   // a stray reply ahead of the data
            return got == length ? kDone : kUsbReadFailed;
        }
    }
    case 3: {
        size_t written = 0;
        if (!transport_.write(data, length, written))
            return kUsbWriteFailed;
        // A write is answered twice: once for the command frame, before the data, and once with
        // echo 0xCC after the data has been taken. Only the second reply tells whether the write
        // succeeded.
        if (int32_t r = awaitReply(0xCC, kWriteReplyTimeout, reply))
            return r;
        switch (reply[0]) {
        case 0x55: return kDone;
        case 0xAA:
        case 0xBB: return kWriteError;
        case 0xFF: return kNoCard;
        default: return kUsbReadFailed;
        }
    }
    case 4: {
        Geometry g = decodeIdentify(reply[2], reply[4]);
        // Later commands compute block numbers and transfer lengths from this geometry, so an
        // identify has to come before any addressed command on a new card.
        state_.geometry = g;
        return kDone;
    }
    default:
        return kDone;
    }
}

int32_t PldCore::pldIdentify() { return pldSendCommand(0x04, 0, nullptr); }

int32_t PldCore::pldReadBlock(uint32_t block, uint8_t* buffer)
{
    int32_t r = pldSendCommand(0x12, block * state_.geometry.pagesPerBlock, buffer);
    // A failed block read also drops the card kind, so callers that look at the kind no longer
    // take the card for a recognised one.
    if (r != kDone)
        state_.cardKind = kKindBlank;
    return r;
}

int32_t PldCore::pldReadPages(uint32_t pageAddress, uint32_t count, uint8_t* buffer)
{
    // One command per page, at most 255 pages per call. The first failure ends the loop and leaves
    // the pages already read in the buffer.
    for (uint32_t i = 0; i < count && i < 255; ++i)
        if (int32_t r = pldSendCommand(0x02, pageAddress + i, buffer + kPageSize * i))
            return r;
    return kDone;
}

int32_t PldCore::pldWriteBlock(uint32_t block, const uint8_t* buffer)
{
    // The exchange never writes into a write command's buffer.
    return pldSendCommand(0x13, block * state_.geometry.pagesPerBlock, const_cast<uint8_t*>(buffer));
}

int32_t PldCore::pldEraseBlock(uint32_t block)
{
    return pldSendCommand(0x01, block * state_.geometry.pagesPerBlock, nullptr);
}

int32_t PldCore::pldWritePage(uint32_t pageAddress, const uint8_t* page)
{
    return pldSendCommand(0x03, pageAddress, const_cast<uint8_t*>(page));
}

} // namespace pld
