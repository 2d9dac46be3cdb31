#pragma once
// The card image: what the settings set becomes inside the card data file.
// One set of offsets for the writer, the reader and the card information;
// where each area sits in the file is the control's (CardDataFile.h).
#include "core/CardDataFile.h"
#include "core/ResultCodes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace mk::card {

using pld::kCardDataFileSize;

// --- settings area (CC, and DC in the same layout) ---------------------------
namespace cc {
constexpr int RegistTime = 0;        // 6 bytes BCD: registered data
constexpr int LineTime = 6;          // 6 bytes BCD: line settings
constexpr int TimeSize = 6;
inline constexpr int messageUse(int ch) { return 15 + ch; }  // channels 1-96
constexpr int LineFirst = 112, LineLast = 188;
constexpr int LineKindFirst = 189, LineKindLast = 191;  // settings 1-3
constexpr int RegistFirst = 192, RegistLast = 251;
constexpr int AnsModeFirst = 252, AnsModeLast = 255;    // settings 202-205
constexpr int OptionFirst = 256;
constexpr int TestModeA = 260, TestModeB = 262;         // DC only
constexpr std::uint8_t TestModeCode = 17;               // selection transfer, first group
constexpr int TotalStart = 272, TotalStartSize = 5;
constexpr int TotalFirst = 277;
constexpr int ImageSize = 980;                          // bytes 0-979 are written
// Statistics counters, 32-bit each.
constexpr int InAll = 277, TransAll = 281, AnsOnlyAll = 285;
constexpr int InLine1 = 289, TransLine1 = 293, AnsOnlyLine1 = 297;
constexpr int InLine2 = 301, TransLine2 = 305, AnsOnlyLine2 = 309;
} // namespace cc

// --- tables area (D0, and DD in the same layout) -----------------------------
namespace d0 {
constexpr int PatternCount = 30;
constexpr int PatternSize = 48;
constexpr int PatternEntries = 16;
constexpr int PatternReadEntries = 15;   // the last entry always stays blank
inline constexpr int pattern(int n) { return (n - 1) * PatternSize; }
constexpr int TelRecordSize = 12;
constexpr int TelNumberSize = 10;
constexpr int TelKind = 10, TelGain = 11;
inline constexpr int tel(int n) { return 1440 + (n - 1) * TelRecordSize; }          // 1-50
inline constexpr int transOnly(int n) { return 2040 + (n - 101) * TelRecordSize; }  // 101-105
constexpr int SelectGroups = 5;
constexpr int Selections = 11;            // dials 1-9, time-out, mis-selection
constexpr int SelectRecordSize = 8;
constexpr int SelectGroupSize = Selections * SelectRecordSize;
inline constexpr int select(int g, int s) { return 2112 + (g - 1) * SelectGroupSize + s * SelectRecordSize; }
constexpr int SelectGroupsEnd = 2552;
inline constexpr int level2Guidance(int g) { return 2560 + (g - 101); }            // 101-109
inline constexpr int level3Guidance(int g)                                         // 111-199
{
    return 2569 + ((g - 100) / 10 - 1) * 9 + ((g - 100) % 10 - 1);
}
constexpr int StepSize = 3;
inline constexpr int level2Step(int g, int index) { return 2650 + (g - 101) * 243 + index * StepSize; }
inline constexpr int level3Step(int g, int index)
{
    return 2650 + ((g - 100) / 10 - 1) * 243 + ((g - 100) % 10 - 1) * 27 + index * StepSize;
}
constexpr int TreeGuidanceFirst = 2560, TreeStepsEnd = 4837;
constexpr int Level1Step = 4837;
constexpr int ImageSize = 4840;
} // namespace d0

// --- calendar area (D1) -------------------------------------------------------
namespace d1 {
constexpr int Years = 5;
constexpr int FirstYear = 1830;   // BCD, year modulo 100; 0x00 / 0xFF: no calendar
constexpr int ImageSize = 1831;
} // namespace d1

// --- names area (EE) ----------------------------------------------------------
namespace ee {
constexpr int TextSize = 20;
constexpr int CardName = 0;
inline constexpr int telName(int n) { return 256 + (n - 1) * TextSize; }
inline constexpr int transOnlyName(int n) { return 1256 + (n - 101) * TextSize; }
inline constexpr int telUse(int n) { return 1359 + n; }
inline constexpr int transOnlyUse(int n) { return 1410 + (n - 101); }
inline constexpr int patternComment(int n) { return 1536 + (n - 1) * TextSize; }
constexpr int HolidayPattern = 2304;
constexpr int SubstitutePattern = 2305;
constexpr int Holidays = 25;
constexpr int HolidaySize = 22;
inline constexpr int holiday(int i) { return 2306 + i * HolidaySize; }   // i 0-24
constexpr int ImageSize = 2856;
} // namespace ee

// The blank-card values of the file's header that the codec writes.
constexpr std::uint8_t kDataVersion[3] = {1, 0, 0};

// --- results ------------------------------------------------------------------
// The codec answers with the control's file codes where they mean the same,
// so the card screen shows one text per cause.
enum : std::int32_t {
    kCardDone = 0,
    kCardFileOpen = pld::kFileOpen,    // the file cannot be opened
    kCardFileShort = pld::kFileRead,   // not a card data file's size
    kCardFileWrite = pld::kFileWrite,  // the file could not be written completely
    kCardFileId = pld::kFileFormat,    // not the unit's card id
    kCardVersion = pld::kBadVersion,   // written by a newer program
    kCardDataInvalid = 32755,          // the settings hold data the card cannot carry
};

// What the card screen lends the codec: "now" and its progress window.
struct CardHooks {
    std::function<QDateTime()> now;          // default: mk::Clock::now()
    std::function<void()> stepWorking;       // move the bar to the current step
    std::function<void(int)> addStep;        // the current step advances by n

    // The bar moves only where its hook is set.
    void step() const
    {
        if (stepWorking)
            stepWorking();
    }
    void add(int n) const
    {
        if (addStep)
            addStep(n);
    }
};

// --- encodings ----------------------------------------------------------------
// Two decimal digits in one byte (0-99).
std::uint8_t toBcd(int value);
// A strict BCD byte: -1 when a nibble is not a decimal digit.
int fromBcd(std::uint8_t b);
// The display rule: the byte's hex text read as a decimal number up to its
// first letter (0x23 gives 23, 0x2F 2, 0xFF 0).
int bcdDisplayValue(std::uint8_t b);

// The six BCD bytes of a time stamp: year modulo 100, month, day, hour,
// minute, second.
void putTimeStamp(std::uint8_t* p, const QDateTime& t);

// Telephone number to 10 bytes of digit nibbles; false (out untouched) when
// the text holds a character other than 0-9, "*", "#", "P" and the blank.
bool encodeTelephone(const QString& number, std::uint8_t* out);
// 10 bytes of nibbles to the number, trailing blanks removed.
QString decodeTelephone(const std::uint8_t* p);

// A text into a 20-byte field: its Shift-JIS bytes, cut at 20 bytes without
// splitting a character, padded with 0x00.
void putText(std::uint8_t* field, const QString& text);
// A 20-byte field back to text: 0x00 and 0xFF bytes dropped, undecodable
// bytes become U+FFFD, trailing blanks removed.
QString cardText(const std::uint8_t* field, int size = ee::TextSize);

// Removes trailing half-width blanks.
QString trimRight(const QString& s);

// Selection text of a step: "1"-"9" give 0-8, "時間切れ" 9, "誤選択" 10,
// anything else -1.
int selectIndex(const QString& select);
QString selectText(int index);

// A step mode code the unit knows (0, 1-9, 17-21, 33, 34, 49-53).
bool isStepMode(int code);

} // namespace mk::card
