#include "store/ProgramState.h"

#include <algorithm>
#include <vector>

namespace mk {
namespace {

struct Entry {
    void* owner;
    void (*reset)(void*);
};

// Made at the first registration, so it outlives every state registered.
std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

} // namespace

namespace detail {

void addStateReset(void* owner, void (*reset)(void*)) { entries().push_back({owner, reset}); }

void removeStateReset(void* owner)
{
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [owner](const Entry& e) { return e.owner == owner; }), list.end());
}

} // namespace detail

void resetProgramState()
{
    // Dropping a value may run code that registers another state (a
    // function-local static made on the way): walk a copy.
    const std::vector<Entry> list = entries();
    for (const Entry& e : list)
        e.reset(e.owner);
}

} // namespace mk
