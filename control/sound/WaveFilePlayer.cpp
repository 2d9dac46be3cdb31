/*
 * Loads a whole mu-law message into memory and plays it through an AudioSink. open() has to
 * succeed before play() or stop() do anything; play() then queues everything from its start offset
 * to the end in one write. While playing, the position is that offset plus the sink's played
 * count, which the reset in play() starts afresh. The end of a play is noticed only by tick(), so
 * the mode stays playing until tick() runs.
 */
#include "sound/WaveFilePlayer.h"

#include "sound/RiffReader.h"

#include <algorithm>

namespace mk::sound {

namespace {
// A longer file is no voice message; refusing it keeps memory bounded.
constexpr uint64_t kMaxDataBytes = 64ull << 20;
} // namespace

int32_t WaveFilePlayer::open(const std::string& path)
{
    close();
    FileSource file(path);
    if (!file.ok())
        return kWaveFileMissing;
    const RiffInfo info = readRiff(file);
    if (info.status == RiffStatus::ReadError)
        return kWaveFileMissing;
    const Chunk* data = info.data();
    if (info.status != RiffStatus::Ok || !info.format || !data)
        return kWaveFileFormat;
    const WaveFormat& f = *info.format;
    if (f.formatTag != kFormatMuLaw || f.channels != 1 || f.bitsPerSample != 8 || f.sampleRate == 0)
        return kWaveFileFormat;
    // A data chunk that declares more bytes than the file holds is cut to what is there, so a
    // truncated file still plays.
    const uint64_t n = std::min<uint64_t>(data->size, data->available(info.sourceSize));
    if (n > kMaxDataBytes)
        return kWaveFileFormat;
    std::vector<uint8_t> bytes(n);
    if (n && !file.read(data->dataOffset, bytes.data(), n))
        return kWaveFileMissing;
    // The output is opened last, so a file that is refused leaves nothing to undo and the player
    // stays closed.
    if (int32_t r = sink_.open(f.sampleRate))
        return r;
    data_ = std::move(bytes);
    rate_ = f.sampleRate;
    open_ = true;
    playing_ = false;
    from_ = stoppedAt_ = 0;
    return 0;
}

int32_t WaveFilePlayer::play(int32_t fromMs)
{
    if (!open_)
        return kSinkInvalidHandle;
    // One byte is one sample, so rate_ is also bytes per second: 1500 ms at 8000 starts at byte
    // 12000. A negative start becomes 0, and one past the end becomes the end.
    const uint64_t from = std::min<uint64_t>(data_.size(), uint64_t(std::max(fromMs, 0)) * rate_ / 1000);
    sink_.pause();
    sink_.reset();
    if (int32_t r = sink_.write(data_.data() + from, data_.size() - from))
        return r;
    if (int32_t r = sink_.resume())
        return r;
    from_ = from;
    stoppedAt_ = from;
    playing_ = true;
    return 0;
}

int32_t WaveFilePlayer::stop()
{
    if (!open_)
        return kSinkInvalidHandle;
    if (!playing_)
        return 0;
    const int32_t r = sink_.pause();
    // Read after the pause, and kept because positionMs() no longer asks the sink once playing_ is
    // false.
    stoppedAt_ = std::min<uint64_t>(data_.size(), from_ + sink_.bytesPlayed());
    playing_ = false;
    return r;
}

void WaveFilePlayer::close()
{
    if (!open_)
        return;
    sink_.reset();
    sink_.close();
    open_ = false;
    playing_ = false;
    data_.clear();
    rate_ = 0;
    from_ = stoppedAt_ = 0;
}

int32_t WaveFilePlayer::mode()
{
    if (!open_)
        return kModeNotReady;
    return playing_ ? kModePlaying : kModeStopped;
}

int32_t WaveFilePlayer::bytesToMs(uint64_t bytes) const
{
    return rate_ ? int32_t(std::min<uint64_t>(bytes * 1000 / rate_, INT32_MAX)) : 0;
}

int32_t WaveFilePlayer::lengthMs() const { return bytesToMs(data_.size()); }

int32_t WaveFilePlayer::positionMs()
{
    if (!open_)
        return 0;
    if (!playing_)
        return bytesToMs(stoppedAt_);
    return bytesToMs(std::min<uint64_t>(data_.size(), from_ + sink_.bytesPlayed()));
}

bool WaveFilePlayer::tick()
{
    if (!open_ || !playing_)
        return false;
    if (from_ + sink_.bytesPlayed() < data_.size())
        return false;
    playing_ = false;
    stoppedAt_ = data_.size();
    return true;
}

} // namespace mk::sound
