#pragma once
// The card information list: a card data file turned into the texts of the
// tblCard rows the card screen shows.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace mk::card {

// The card data file as the list reads it: exactly a card data file's size,
// bytes past the end of the file (or of a missing file) as 0. A file of
// another card or of a newer program reads as a card without data.
QByteArray cardInfoBytes(const QString& sPath);

// The card information rows of tblCard (fldType 0).
enum CardInfoRow : int {
    kInfoCardName = 51,
    kInfoCpuVersion = 52,
    kInfoDataVersion = 53,
    kInfoFreeTime = 54,
    kInfoCapacity = 55,
    kInfoCardId = 56,
    kInfoRecordedTime = 57,
    kInfoBlockBytes = 58,
};

struct CardInfoText {
    QString data;                 // fldData
    std::optional<QString> item;  // fldItem, for the rows that set it
};

// The texts of row `no` (its fldType `type`) from bytes cardInfoBytes gave.
CardInfoText cardInfoText(const QByteArray& bytes, int no, int type);

// The unit's program version (CPU_VER) in bytes cardInfoBytes gave, or
// nothing when the card carries none (all bytes 0, as a card without data
// reads, or all 0xFF). The list shows versions below 1 as "Ver.-.--" too.
std::optional<std::array<std::uint8_t, 3>> unitProgramVersion(const QByteArray& bytes);

// A count in nine places, right-aligned, digits grouped by three
// ("    1,000件"); a wider count keeps all its digits.
QString formatCount(std::uint32_t count);

} // namespace mk::card

// Fills fldData (and fldItem of the rows that carry one) of every tblCard row
// of gdbData from the card data file at sPath, in one transaction. Returns 0.
std::int32_t pfnlSetCardInfo(const QString& sPath);
