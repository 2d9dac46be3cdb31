#pragma once
// Program-wide state outside Globals.h: what a part of the program keeps for
// the whole run (the print dialog's choices, the last folders, hooks and
// factories, caches). Each such value is a static ProgramState<T>, and every
// gsbResetGlobals() puts all of them back to their start, as a new run finds
// them, so that no test depends on what an earlier one left behind.
#include <optional>
#include <type_traits>
#include <utility>

namespace mk {

namespace detail {
void addStateReset(void* owner, void (*reset)(void*));
void removeStateReset(void* owner);
} // namespace detail

// Puts every ProgramState back to its start (gsbResetGlobals() calls it).
void resetProgramState();

// A value made at its first use (default-constructed, or a copy of the start
// value given) and dropped by resetProgramState(); the next use makes it
// afresh. Declare it static, at namespace scope or in a function.
template <class T>
class ProgramState {
public:
    ProgramState() { detail::addStateReset(this, &dropValue); }
    // The start value is copied at every first use, so T must be copyable.
    explicit ProgramState(T start)
        requires std::is_copy_constructible_v<T>
        : m_start(std::move(start))
    {
        detail::addStateReset(this, &dropValue);
    }
    ~ProgramState() { detail::removeStateReset(this); }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    T& get()
    {
        if (!m_value) {
            if constexpr (std::is_copy_constructible_v<T>) {
                if (m_start) {
                    m_value.emplace(*m_start);
                    return *m_value;
                }
            }
            m_value.emplace();
        }
        return *m_value;
    }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }
    // Back to the start for this one value alone.
    void reset() { m_value.reset(); }

private:
    static void dropValue(void* self) { static_cast<ProgramState*>(self)->m_value.reset(); }

    std::optional<T> m_start;
    std::optional<T> m_value;
};

} // namespace mk
