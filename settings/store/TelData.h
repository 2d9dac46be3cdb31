#pragma once
// Transfer destinations (tblTelephone): the pool of slots 1-50 that groups
// point to, the transfer-only numbers 101-105 and the installation test's
// destinations 201-202. All routines work on gdbData, opened by the caller;
// database errors reach the caller as sql::Error.
#include <QString>

#include <cstdint>

// A range of slots of tblTelephone.
struct TelSlots {
    int first;
    int last;
    bool holds(int no) const { return no >= first && no <= last; }
};
inline constexpr TelSlots kPoolSlots{1, 50};
inline constexpr TelSlots kTransferOnlySlots{101, 105};
// The SQL condition "fldTelNo BETWEEN first AND last".
QString telNoIn(TelSlots range);

// One destination.
struct TelData {
    std::uint8_t TelNo = 0;     // slot; 0 = let pfnfSetTelData choose a pool slot
    QString Comment;            // name (kind 0: two names of 10 bytes)
    QString Telephone;          // 0-9, *, # and P (kind 0: two numbers of 10 characters)
    std::uint8_t TelType = 0;   // kind 0-4 (slots 101-105: the arrival guidance channel)
    std::uint8_t TalkGain = 0;  // talk level 0-3 for kind 4, else 0
};

// Stores the destination. TelNo 0: shares an identical pool destination or
// fills the first empty pool slot, and returns the slot in TelNo. Otherwise
// overwrites slot TelNo, asking first when it holds a number. False when the
// user declined or the pool is full; nothing changes then.
bool pfnfSetTelData(TelData& tel);
// Clears slot iTelNo. iMode 2 clears without asking; 1 clears unless a step
// uses the slot; any other mode beeps on an empty slot and otherwise asks.
// True when the slot was cleared.
bool pfnfDelTelData(int iTelNo, int iMode);
// True when the number may be stored for its kind: outside lines (kinds 2, 3
// and 4) need at least one digit besides pauses.
bool gfnfCheckTelNumber(const TelData& tel);
// Pool slots 1-50 that hold a number.
int gfniCountTelData();
