#include "card/HeldMessages.h"

#include "core/ByteOrder.h"
#include "core/CardLayout.h"
#include "core/Geometry.h"
#include "core/MessageFile.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <sys/mman.h>
#include <unistd.h>

namespace mk::card {

HeldMessages::HeldMessages(pld::MessageBytes kept) : bytes_(std::move(kept)) { bytes_.clear(); }

HeldMessages::~HeldMessages() { prepare_.wait(); }

pld::MessageBytes HeldMessages::takeMemory()
{
    prepare_.wait();
    files_.clear();
    bytes_.clear();
    return std::move(bytes_);
}

std::size_t HeldMessages::roomFor(const std::uint8_t* h)
{
    // Values from a card: a damaged header must not ask for more memory
    // than the largest card holds.
    constexpr std::uint32_t kLargestBlock = 32 * pld::kPageSize;
    const std::uint32_t perBlock = std::min(pld::readU32le(h + pld::kOffBlockBytes), kLargestBlock);
    std::uint64_t blocks = 0;
    int messages = 0;
    for (int ch = 1; ch < pld::kProgramChannel; ++ch)
        if (const std::uint32_t n = pld::hdrChannelBlocks(h, ch)) {
            blocks += n;
            ++messages;
        }
    return std::size_t(std::min<std::uint64_t>(blocks, pld::kMaxBlocks)) * perBlock
         + std::size_t(messages) * (pld::kMessageWavHeaderSize + 1);
}

void HeldMessages::reserve(std::size_t n)
{
    if (bytes_.capacity() >= n)
        return;  // the kept memory of the last copy, its pages made already
    bytes_ = {};
    try {
        bytes_.reserve(n);
    } catch (const std::bad_alloc&) {
        return;  // each read finds out whether there is room for it
    } catch (const std::length_error&) {
        return;
    }
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (std::uintptr_t(bytes_.data()) + page - 1) / page * page;
    const std::uintptr_t to = (std::uintptr_t(bytes_.data()) + bytes_.capacity()) / page * page;
    if (to <= from || prepare_.valid())
        return;
    // Huge pages where the kernel gives them on request: a card's worth of
    // small pages costs ten thousand faults, each slow on a virtual machine.
    // Where huge pages are off this does nothing.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The kernel faults the pages in without touching what they hold, so
    // the reads may fill them at the same time. Where it cannot, the reads
    // fault them in themselves.
    prepare_ = runInBackground([from, to] { ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE); });
}

std::int32_t HeldMessages::read(CardControl& control, int ch, const QString& file)
{
    const std::size_t at = bytes_.size();
    const std::int32_t r = control.readMessageBytes(ch, bytes_);
    if (r == 0)
        files_[file] = {at, bytes_.size() - at};
    return r;
}

std::optional<std::span<const std::uint8_t>> HeldMessages::find(const QString& file) const
{
    const auto it = files_.find(file);
    if (it == files_.end())
        return std::nullopt;
    return std::span<const std::uint8_t>(bytes_).subspan(it->second.first, it->second.second);
}

} // namespace mk::card
