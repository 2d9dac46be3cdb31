#pragma once
// The area flags of a card data file write, shared by the control and the
// card screen that fills them: 0 keep, 1 from the file, 2 clear.
#include <array>
#include <cstdint>

namespace pld {

enum CardBlockFlag : int {
    cbfCpuVersion = 0,
    cbfDataVersion,
    cbfJournal,
    cbfRegist,
    cbfLine,
    cbfOption,
    cbfTotal,
    cbfSchedule,
    cbfCardName,
    cbfOperationSetting,
    cbfOperationData,
    cbfVerUp,
    kCardBlockFlagCount
};
using CardBlockFlags = std::array<int16_t, kCardBlockFlagCount>;

} // namespace pld
