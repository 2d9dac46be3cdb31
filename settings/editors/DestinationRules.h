#pragma once
// Rules every destination entry panel follows (the step editor's panel and
// the destination number editor): which kinds the line settings allow, the
// limits and character filters of the name and number boxes, how a
// destination is packed into its row and the order in which it is checked.
#include "store/TelData.h"

#include <QString>

#include <array>

namespace mk::dest {

// Destination kinds (fldTelType).
inline constexpr int kBusyPair = 0;      // extension with a busy destination
inline constexpr int kExtension = 1;
inline constexpr int kCallRelay = 2;
inline constexpr int kIsdnRelay = 3;
inline constexpr int kTransLine = 4;
inline constexpr int kDisconnect = 21;
inline constexpr int kEmpty = 255;

// Kinds the answer line (0-3) and transfer line (10-13) allow, and the tabs
// that hold them: tab 0 "内線" kinds 0-1, tab 1 "外線" kinds 2-4.
struct AllowedKinds {
    std::array<bool, 5> kind{};
    std::array<bool, 2> tab{};
    int firstTab = 0;  // the tab shown first
    bool any() const { return kind[0] || kind[1] || kind[2] || kind[3] || kind[4]; }
};
AllowedKinds allowedKinds(int iAnsLine, int iTransLine);

// The tab a kind lives on: 0, 1, 2 (disconnect) or -1.
int tabOfKind(int iKind);

// Limits of the boxes by index: 0-1 the busy pair, 2 extension, 3 outside
// line, 4 transfer-only number.
int nameLimitBytes(int iBox);
int numberLimitChars(int iBox);

// A box's text after a change, and whether the change is refused with a beep.
struct Filtered {
    QString text;
    bool beep = false;
};
// Name box: characters Shift-JIS cannot hold are dropped, then the text is
// cut to the box's byte limit (a double-byte character is never split).
Filtered filterName(const QString& sText, int iBox);
// Number box: the telephone filter; a beep only when a character was
// dropped, not for a mere conversion to narrow upper case.
Filtered filterNumber(const QString& sText);
// The text without its trailing half-width blanks.
QString trimRight(const QString& s);
// The text without the characters Shift-JIS cannot hold.
QString dropNonCp932(const QString& sText);

// The boxes of a panel as typed.
struct PanelText {
    std::array<QString, 5> comment;
    std::array<QString, 5> tel;
};

// The destination to register from the panel: kind 0 packs both halves into
// 10 + 10 (name in bytes, number in characters, the number only when both
// halves hold more than blanks), kind 1 takes box 2, kinds 2-4 box 3; the
// talk gain counts for kind 4 only; trailing blanks are removed.
TelData buildDestination(int iKind, const PanelText& panel, int iTalkGain);

// The first refusal of a destination about to be stored: 101 no number,
// 102 an outside number made only of pauses; 0 when it may be stored.
int checkDestination(const TelData& tel);

} // namespace mk::dest
