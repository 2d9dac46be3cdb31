#pragma once
// The bytes of a message file held in memory. Growing the buffer leaves the
// new bytes as they are: the card's blocks are read straight into it, and
// clearing them first would cost about as much as the read.
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pld {

template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using MessageBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

} // namespace pld
