/*
 * Turns the contents of a card data file into the texts of the card information list in tblCard.
 * pfnlSetCardInfo drives it: cardInfoBytes loads the file into a buffer of fixed size,
 * cardInfoText makes the text for one item number, and the rows are updated in one transaction. A
 * missing, short or foreign file is no error; the buffer is padded with zeros and marked so that
 * dates, calendar and counts appear as absent.
 */
#include "card/CardInfo.h"

#include "card/CardFormat.h"
#include "store/FileHelpers.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "store/ShiftJis.h"
#include "store/StoreTransaction.h"
#include "store/TelData.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace mk::card {
namespace {

const QString kNone = QStringLiteral("－");
const QString kNoDate = QStringLiteral("----/--/-- --:--");

// Names the areas of a buffer it does not own. Offsets are not checked, so the buffer must have
// the full card data file size and outlive the View.
struct View {
    const std::uint8_t* p;
    const std::uint8_t* aa() const { return p + pld::kFileOffAA; }
    std::uint8_t cc(int i) const { return p[pld::kFileOffCC + i]; }
    std::uint8_t d0(int i) const { return p[pld::kFileOffD0 + i]; }
    std::uint8_t d1(int i) const { return p[pld::kFileOffD1 + i]; }
    std::uint8_t ee(int i) const { return p[pld::kFileOffEE + i]; }
    std::uint8_t dc(int i) const { return p[pld::kFileOffDC + i]; }
    const std::uint8_t* dd(int i) const { return p + pld::kFileOffDD + i; }
    std::uint32_t ccCount(int i) const { return pld::readU32le(p + pld::kFileOffCC + i); }
    // The first byte is the mode of the first entry; the image writer leaves it 0xFF in a pattern
    // without steps.
    bool patternSet(int n) const { return d0(d0::pattern(n)) != 0xFF; }
};

// A BCD date (year - 2000, month, day, hour, minute[, second]) as the list
// shows it; dashes before 2002 or when the bytes are no date.
QString dateText(const std::uint8_t* b, bool withSeconds)
{
    // Example: 0x24 0x03 0x15 0x09 0x05 gives 2024/03/15 09:05. The sixth byte is read only with
    // withSeconds, for stamps that have one; it takes part in the validity check but is not shown.
    const QDate d(2000 + bcdDisplayValue(b[0]), bcdDisplayValue(b[1]), bcdDisplayValue(b[2]));
    const QTime t(bcdDisplayValue(b[3]), bcdDisplayValue(b[4]), withSeconds ? bcdDisplayValue(b[5]) : 0);
    if (!d.isValid() || !t.isValid() || d < QDate(2002, 1, 1))
        return kNoDate;
    return d.toString(QStringLiteral("yyyy/MM/dd ")) + t.toString(QStringLiteral("HH:mm"));
}

QString versionText(const std::uint8_t* v)
{
    // A first byte of 0 or 255 is taken as no version. The bytes 1, 2, 3 give Ver.1.23.
    if (v[0] < 1 || v[0] > 254)
        return QStringLiteral("Ver.-.--");
    return QStringLiteral("Ver.%1.%2%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

// "00000000ms " and the time as the screens show it.
QString msText(qint64 ms)
{
    // The sign is added apart from the padding, so -5 gives -00000005ms with all eight digits
    // kept.
    const QString digits = QStringLiteral("%1").arg(std::llabs(ms), 8, 10, QChar(u'0'));
    // The formatter is given a 32-bit value; a longer time is held at the limit there, while the
    // digits in front still show it in full.
    const auto shown = std::int32_t(std::clamp<qint64>(ms, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
    return (ms < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral("ms ") +
           gfnsFormatMsec(shown, gfDebug);
}

QString usedText(bool flag) { return flag ? QStringLiteral("使用する") : QStringLiteral("使用しない"); }
QString registText(bool flag) { return flag ? QStringLiteral("登録あり") : QStringLiteral("登録なし"); }

} // namespace

// The result has exactly kCardDataFileSize bytes whatever happens: a longer file is cut, a shorter
// one padded, and one that cannot be opened gives zeros. cardInfoText depends on this size.
QByteArray cardInfoBytes(const QString& sPath)
{
    QByteArray bytes;
    QFile in(sPath);
    if (mk::openRegularFile(in))
        bytes = in.read(qint64(kCardDataFileSize));
    bytes.append(QByteArray(qsizetype(kCardDataFileSize) - bytes.size(), '\0'));
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    // The bytes of a file with another identifier or a newer data version are kept, but the marks
    // that the list checks are overwritten: 0xFF in the time stamps and the statistics start, 0 in
    // the first calendar year.
    if (std::memcmp(p, pld::kCardId, pld::kCardIdSize) != 0 || p[pld::kOffPcVer] > pld::kHighestDataVersion) {
        p[pld::kFileOffCC + cc::RegistTime] = 0xFF;
        p[pld::kFileOffCC + cc::LineTime] = 0xFF;
        p[pld::kFileOffCC + cc::TotalStart] = 0xFF;
        p[pld::kFileOffDC + cc::RegistTime] = 0xFF;
        p[pld::kFileOffD1 + d1::FirstYear] = 0;
    }
    return bytes;
}

// Gives no version when the bytes are too short to hold one, or when all three are 0 or all three
// 0xFF.
std::optional<std::array<std::uint8_t, 3>> unitProgramVersion(const QByteArray& bytes)
{
    if (bytes.size() < qsizetype(pld::kFileOffAA + pld::kOffCpuVer + 3))
        return std::nullopt;
    const auto* v = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + pld::kFileOffAA + pld::kOffCpuVer;
    const std::array<std::uint8_t, 3> version{v[0], v[1], v[2]};
    if (version == std::array<std::uint8_t, 3>{0, 0, 0} || version == std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF})
        return std::nullopt;
    return version;
}

QString formatCount(std::uint32_t count)
{
    // Nine places, digits grouped by three from the right.
    QString digits = QString::number(count);
    // Inserting from the right keeps the positions still to come valid. The loop stops at 0, so
    // 123456 becomes 123,456 without a leading comma.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return mk::rightAligned(digits, 9) + QStringLiteral("件");
}

// Makes the text of one item. out.item stays empty unless the item's label depends on the card,
// which tells pfnlSetCardInfo to leave the stored label alone. An unknown number gives empty data.
CardInfoText cardInfoText(const QByteArray& bytes, int no, int type)
{
    const View f{reinterpret_cast<const std::uint8_t*>(bytes.constData())};
    const std::uint8_t* aa = f.aa();
    // File offsets are added to aa here and below, so this relies on the AA area being at the
    // start of the file.
    const std::uint8_t* ccp = aa + pld::kFileOffCC;
    const int lineYear = bcdDisplayValue(f.cc(cc::LineTime));
    const int registYear = bcdDisplayValue(f.cc(cc::RegistTime));
    const int calendarYear = bcdDisplayValue(f.d1(d1::FirstYear));
    const std::uint32_t blockBytes = pld::readU32le(aa + pld::kOffBlockBytes);
    CardInfoText out;
    std::uint32_t count = 0;

    auto anyPattern = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            if (f.patternSet(n))
                return true;
        return false;
    };
    // The header counts channel lengths in units of 2 ms: 500 means one second.
    auto channelMs = [&](int ch) { return qint64(pld::hdrChannelLength(aa, ch)) * 2; };

    switch (no) {
    case 1: out.data = dateText(ccp + cc::LineTime, true); break;
    case 2: out.data = gfnsGetLineName(lineYear >= 1 ? f.cc(cc::LineKindFirst) : 255); break;
    case 3: out.data = gfnsGetLineName(lineYear >= 1 ? f.cc(cc::LineKindFirst + 1) : 255); break;
    // The third line kind is looked up 10 higher than stored, so code 0 is shown as kind 10.
    case 4: out.data = gfnsGetLineName(lineYear >= 1 ? f.cc(cc::LineKindLast) + 10 : 255); break;
    case 5: out.data = dateText(ccp + cc::RegistTime, true); break;
    case 6: case 7: case 8: case 9:
        // Items 6 to 9 follow the order of the four mode bytes: item 6 reads the first, item 9 the
        // last.
        out.data = registYear >= 1 ? usedText(f.cc(cc::AnsModeFirst + no - 6) != 0) : kNone;
        break;
    case 10:
        out.data = calendarYear != 0
                       ? QStringLiteral("%1年 ～ %2年").arg(2000 + calendarYear).arg(2004 + calendarYear)
                       : QStringLiteral("----年 ～ ----年");
        break;
    case 11: out.data = calendarYear != 0 ? registText(anyPattern(1, 7)) : kNone; break;
    case 12:
        if (calendarYear == 0)
            out.data = kNone;
        else if (f.ee(ee::HolidayPattern) == 8)
            out.data = registText(f.patternSet(8));
        else
            out.data = usedText(false);
        break;
    case 13: out.data = calendarYear != 0 ? registText(anyPattern(9, 30)) : kNone; break;
    case 14:
        out.data = f.cc(cc::TotalStart) == 0xFF ? QStringLiteral("データなし")
                                                : dateText(ccp + cc::TotalStart, false);
        break;
    // These items set only the count. Their text is made after the switch, for rows of type 6.
    case 15: count = f.ccCount(cc::TransLine1); break;
    case 16: count = f.ccCount(cc::TransLine2); break;
    case 17: count = f.ccCount(cc::TransAll); break;
    case 18: count = f.ccCount(cc::AnsOnlyLine1); break;
    case 19: count = f.ccCount(cc::AnsOnlyLine2); break;
    case 20: count = f.ccCount(cc::AnsOnlyAll); break;
    case 21: count = f.ccCount(cc::InLine1); break;
    case 22: count = f.ccCount(cc::InLine2); break;
    case 23: count = f.ccCount(cc::InAll); break;
    case 24: case 25: {
        const int k = no - 23;
        // Items 24 and 25 read places 1 and 2 of DD, where the installation test stores its
        // destinations 201 and 202.
        const std::uint8_t* rec = f.dd(d0::tel(k));
        const int kind = rec[d0::TelKind];
        const QString item = k == 1 ? QStringLiteral("転送先１") : QStringLiteral("転送先２");
        const std::uint8_t testYear = f.dc(cc::RegistTime);
        // The destination is shown only if its kind is not 255 and the test area has a time stamp;
        // 0 and 0xFF both mean that no test was written.
        if (kind != 255 && testYear != 0x00 && testYear != 0xFF) {
            out.item = item + QStringLiteral("　　　") + gfnsGetTelTypeName(kind);
            TelData tel;
            tel.Telephone = gfnsBcdToTel(QByteArray(reinterpret_cast<const char*>(rec), d0::TelNumberSize));
            tel.TelType = std::uint8_t(kind);
            out.data = gfnsGetTelShow(tel);
        } else {
            out.item = item;
            out.data = registText(false);
        }
        break;
    }
    case 26: case 27: {
        const qint64 ms = channelMs(no == 26 ? 93 : 94);
        // A channel without a recording is passed on as -1 rather than as a time of 0.
        out.data = gfnsFormatMsec(ms == 0 ? -1 : std::int32_t(std::min<qint64>(ms, INT32_MAX)), gfDebug);
        break;
    }
    case 28: out.data = dateText(aa + pld::kFileOffDC + cc::RegistTime, true); break;
    case 29: out.data = versionText(aa + pld::kOffProgramVer); break;
    case kInfoCardName: out.data = cardText(aa + pld::kFileOffEE + ee::CardName); break;
    case kInfoCpuVersion: out.data = versionText(aa + pld::kOffCpuVer); break;
    case kInfoDataVersion: out.data = versionText(aa + pld::kOffPcVer); break;
    // Eight bytes make one millisecond. The 64-bit conversion comes first, since blocks times
    // bytes can exceed 32 bits.
    case kInfoFreeTime: out.data = msText(qint64(pld::hdrFree(aa)) * blockBytes / 8); break;
    case kInfoCapacity: {
        // 480000 bytes are one minute. The integer division by 30 rounds down to full half hours:
        // 65 minutes show as 60, and anything under 30 as dashes.
        const qint64 minutes = qint64(pld::hdrBlocks(aa)) * blockBytes / 480000 / 30 * 30;
        out.data = minutes != 0 ? mk::toFullWidth(QString::number(minutes)) + QStringLiteral("分用")
                                : QStringLiteral("－－");
        break;
    }
    case kInfoCardId: {
        QByteArray id(reinterpret_cast<const char*>(aa), pld::kCardIdSize);
        // Zero bytes are removed so that they do not end up in the text.
        id.replace('\0', QByteArray());
        out.data = mk::fromCp932(id);
        break;
    }
    case kInfoRecordedTime: {
        // What is left after the free and bad blocks, the program channel and a fixed 6 blocks.
        // Starting from a 64-bit value lets the result go below zero instead of wrapping; msText
        // then shows the sign.
        const qint64 blocks = qint64(pld::hdrBlocks(aa)) - pld::hdrFree(aa) - pld::hdrBad(aa) -
                              pld::hdrChannelBlocks(aa, pld::kProgramChannel) - 6;
        out.data = msText(blocks * blockBytes / 8);
        break;
    }
    case kInfoBlockBytes: out.data = QString::number(blockBytes); break;
    default:
        if (no >= 101 && no <= 196) {
            // Items 101 to 196 stand for the channels 1 to 96. The label shows a circle when the
            // channel is marked as used.
            const int ch = no - 100;
            out.item = f.cc(cc::messageUse(ch)) == 1 ? QStringLiteral("○") : QStringLiteral("　");
            out.data = msText(channelMs(ch));
        }
    }

    // Type 6 replaces any text set above. Without a statistics start the counters have no meaning,
    // so a dash is shown instead of a number.
    if (type == 6)
        out.data = f.cc(cc::TotalStart) == 0xFF ? QStringLiteral("    －     ") : formatCount(count);
    return out;
}

} // namespace mk::card

// Returns 0 for an unreadable file as well, with the list then showing the items as absent.
// Database failures leave as exceptions.
std::int32_t pfnlSetCardInfo(const QString& sPath)
{
    using namespace mk::card;
    const QByteArray bytes = cardInfoBytes(sPath);
    struct Row {
        int no, type;
    };
    // The rows are collected first so that the query on tblCard is finished before the same table
    // is updated.
    std::vector<Row> rows;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldNo, fldType FROM tblCard ORDER BY fldNo"));
        while (st.step())
            rows.push_back({st.columnInt(0), st.columnInt(1)});
    }
    mk::JoinedTransaction tx(gdbData);
    sql::Statement data = gdbData.prepare(QStringLiteral("UPDATE tblCard SET fldData = ?1 WHERE fldNo = ?2"));
    sql::Statement both =
        gdbData.prepare(QStringLiteral("UPDATE tblCard SET fldData = ?1, fldItem = ?2 WHERE fldNo = ?3"));
    for (const Row& r : rows) {
        const CardInfoText t = cardInfoText(bytes, r.no, r.type);
        // Only rows with a label of their own from the card have fldItem overwritten.
        if (t.item) {
            both.reset();
            both.bindAll(t.data, *t.item, r.no);
            both.run();
        } else {
            data.reset();
            data.bindAll(t.data, r.no);
            data.run();
        }
    }
    // Reached only when every row was updated, so the list does not mix the texts of two cards.
    tx.commit();
    return 0;
}
