/*
 * Makes no sound but works out from the clock's elapsed time and the rate how much would have been
 * heard. catchUp brings played_ up to the present; write, pause, resume and reset call it under m_
 * before they act, so time already gone is charged to the old state. reset moves the heard part
 * into heardBefore_, so heard() spans resets, while open clears both. The fault setters let a test
 * fail an open or a write, or freeze the count.
 */
#include "sound/FakeSink.h"

#include <algorithm>

namespace mk::sound {

void FakeSink::catchUp()
{
    const int64_t now = clock_.nowMs();
    const int64_t elapsed = now - last_;
    last_ = now;
    if (!open_ || paused_ || elapsed <= 0)
        return;
    // Stopping at stallAt_ freezes the count while data is still queued, as a hung output would.
    const uint64_t limit = std::min<uint64_t>(data_.size(), stallAt_);
    if (played_ >= limit) {
        carry_ = 0;   // nothing to play: idle time is not saved up
        return;
    }
    // At 4080 bytes per second, 3 ms gives 12240 thousandths: 12 bytes played and 240 carried, so
    // short steps lose nothing to rounding.
    carry_ += uint64_t(elapsed) * rate_;
    played_ = std::min<uint64_t>(limit, played_ + carry_ / 1000);
    carry_ %= 1000;
}

int32_t FakeSink::open(uint32_t sampleRate)
{
    std::lock_guard l(m_);
    ++opens_;
    if (openFault_)
        return openFault_;
    if (sampleRate == 0)
        return kSinkBadFormat;
    open_ = true;
    paused_ = false;
    rate_ = sampleRate;
    data_.clear();
    heardBefore_.clear();
    played_ = carry_ = 0;
    last_ = clock_.nowMs();
    return kSinkOk;
}

int32_t FakeSink::write(const uint8_t* data, size_t count)
{
    std::lock_guard l(m_);
    if (!open_)
        return kSinkInvalidHandle;
    catchUp();
    // A write that would pass the limit is refused whole, and the limit counts bytes since the
    // open or the last reset.
    if (data_.size() + count > writeLimit_)
        return kSinkError;
    data_.insert(data_.end(), data, data + count);
    return kSinkOk;
}

int32_t FakeSink::pause()
{
    std::lock_guard l(m_);
    if (!open_)
        return kSinkInvalidHandle;
    catchUp();
    paused_ = true;
    return kSinkOk;
}

int32_t FakeSink::resume()
{
    std::lock_guard l(m_);
    if (!open_)
        return kSinkInvalidHandle;
    catchUp();
    paused_ = false;
    return kSinkOk;
}

int32_t FakeSink::reset()
{
    std::lock_guard l(m_);
    if (!open_)
        return kSinkInvalidHandle;
    catchUp();
    heardBefore_.insert(heardBefore_.end(), data_.begin(), data_.begin() + std::ptrdiff_t(played_));
    data_.clear();
    played_ = carry_ = 0;
    return kSinkOk;
}

int32_t FakeSink::close()
{
    std::lock_guard l(m_);
    if (!open_)
        return kSinkInvalidHandle;
    open_ = false;
    return kSinkOk;
}

bool FakeSink::isOpen()
{
    std::lock_guard l(m_);
    return open_;
}

uint64_t FakeSink::bytesPlayed()
{
    std::lock_guard l(m_);
    catchUp();
    return played_;
}

uint32_t FakeSink::rate()
{
    std::lock_guard l(m_);
    return rate_;
}

std::vector<uint8_t> FakeSink::written()
{
    std::lock_guard l(m_);
    return data_;
}

std::vector<uint8_t> FakeSink::heard()
{
    std::lock_guard l(m_);
    catchUp();
    std::vector<uint8_t> all = heardBefore_;
    all.insert(all.end(), data_.begin(), data_.begin() + std::ptrdiff_t(played_));
    return all;
}

bool FakeSink::paused()
{
    std::lock_guard l(m_);
    return paused_;
}

int FakeSink::opens()
{
    std::lock_guard l(m_);
    return opens_;
}

void FakeSink::failOpenWith(int32_t code)
{
    std::lock_guard l(m_);
    openFault_ = code;
}

void FakeSink::failWriteAfter(uint64_t bytes)
{
    std::lock_guard l(m_);
    writeLimit_ = bytes;
}

void FakeSink::stallAt(uint64_t bytes)
{
    std::lock_guard l(m_);
    stallAt_ = bytes;
}

} // namespace mk::sound
