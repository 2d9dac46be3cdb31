/*
 * Builds a card data file in memory from the settings database and the settings globals, then puts
 * it in place of the file at the given path. A Writer holds the file buffer and the work images of
 * the areas; its part methods fill an image from SQL rows and copy the whole image into the
 * buffer. Parts share these images, so a later copy of an area carries the bytes of earlier parts
 * along. Data that does not fit throws CardDataError, which ends the build before the disk is
 * touched and becomes a return code in pfnlMakeCardData.
 */
#include "card/CardImageWriter.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/FileSync.h"
#include "store/TelData.h"
#include "store/Numbers.h"
#include "store/Schedule.h"
#include "store/SettingState.h"
#include "store/WidthConvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mk::card {
namespace {

using Image = std::vector<std::uint8_t>;

// Ends the build from any depth. The text travels in the exception up to pfnlMakeCardData, which
// hands it to the caller through sError. Checks can call this without a return after it.
[[noreturn]] void fail(const QString& text) { throw CardDataError(text); }

// Byte ranges of the setting groups.
struct Range {
    // Both ends are inclusive, as putSettingByte compares them.
    int lo, hi;
};
constexpr Range kLineRange{cc::LineFirst, cc::LineLast};
constexpr Range kLineKindRange{cc::LineKindFirst, cc::LineKindLast};
constexpr Range kRegistRange{cc::RegistFirst, cc::RegistLast};
constexpr Range kAnsModeRange{cc::AnsModeFirst, cc::AnsModeLast};

// One row of tblSetting. valCal and byteCount matter to placeGeneral alone; the settings that
// placeSetting handles by number take one byte whatever these two say.
struct SettingRow {
    int setNo = 0;
    int address = 0;
    int byteCount = 0;
    qint64 value = 0;
    QString valCal;
};

// Setting bytes taken from tblSetting pass through here. The address is database content, so the
// range check keeps a wrong one from overwriting a neighbouring group or indexing outside the
// image. v is the byte after conversion, r the row it came from.
void putSettingByte(Image& img, const SettingRow& r, int at, qint64 v, Range range)
{
    if (at < range.lo || at > range.hi)
        fail(QStringLiteral("設定%1のカード上の位置（%2）が範囲（%3～%4）の外です。")
                 .arg(r.setNo)
                 .arg(at)
                 .arg(range.lo)
                 .arg(range.hi));
    // The message quotes the stored value, not the converted byte, so that it can be found again
    // in the settings.
    if (v < 0 || v > 255)
        fail(QStringLiteral("設定%1の値（%2）がカードに収まりません。").arg(r.setNo).arg(r.value));
    img[size_t(at)] = std::uint8_t(v);
}

// The general rule: scaled by "/n", least significant byte first.
void placeGeneral(Image& img, const SettingRow& r, Range range)
{
    // Example: value 30000 with valCal "/100" and byteCount 2 becomes 300, which is written as 1
    // at address + 1 and 44 at address.
    qint64 v = r.value;
    if (r.valCal.startsWith(u'/')) {
        const auto d = static_cast<qint64>(mk::leadingNumber(r.valCal.mid(1)));
        if (d == 0)
            fail(QStringLiteral("設定%1の換算（%2）で割ることができません。").arg(r.setNo).arg(r.valCal));
        v /= d;  // toward zero
    }
    // A byte count of zero or less still writes one byte.
    const int width = std::max(1, r.byteCount);
    // Goes from the high byte down, each step leaving the remainder for the lower ones. A value
    // too large for the width is not cut off: 65536 in two bytes gives 256 for the high byte,
    // which putSettingByte refuses. A negative value ends in a negative byte and is refused too.
    for (int k = width - 1; k >= 1; --k) {
        // Wider than 7 bytes the high bytes of any stored value are 0.
        const qint64 unit = k < 8 ? (qint64(1) << (8 * k)) : 0;
        putSettingByte(img, r, r.address + k, unit ? v / unit : 0, range);
        if (unit)
            v %= unit;
    }
    putSettingByte(img, r, r.address, v, range);
}

// Settings whose card byte differs from the stored value, or which belong to another range than
// the caller's, are picked out by number; the rest follow the general rule. The cases use their
// own fixed range in place of the argument.
void placeSetting(Image& img, const SettingRow& r, Range range, bool fOperation)
{
    switch (r.setNo) {
    case 1: case 2: case 3:
        putSettingByte(img, r, r.address, r.value, kLineKindRange);
        break;
    case 22: case 23: case 24:
        // Any value other than 0 is written as 3.
        putSettingByte(img, r, r.address, r.value != 0 ? 3 : 0, kLineRange);
        break;
    case 37: case 38: case 39:
        // Turns the stored switch round: 0 is written as 1 and 1 as 0.
        putSettingByte(img, r, r.address, std::abs(r.value - 1), kLineRange);
        break;
    case setno::TwoStep:
        putSettingByte(img, r, r.address, std::abs(r.value - 1), kRegistRange);
        break;
    case setno::AnsTrans: case setno::AnsTree: case setno::TransOnly: case setno::AnsOnly:
        // When the installation test is part of the write, these modes go out as 0 instead of
        // their stored values.
        putSettingByte(img, r, r.address, fOperation ? 0 : r.value, kAnsModeRange);
        break;
    default:
        placeGeneral(img, r, range);
    }
}

// Places the settings that match a condition. The condition is put into the SQL as it stands, so
// it must be fixed text of this program. It may hold a bare OR, since only ORDER BY follows it.
// Should two settings share an address, the higher number is written last and stays.
void placeSettings(Image& img, const QString& where, Range range, bool fOperation)
{
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldSetNo, fldAddress, fldValue, fldValCal, fldByte FROM tblSetting WHERE ") + where +
        QStringLiteral(" ORDER BY fldSetNo"));
    while (st.step()) {
        SettingRow r;
        r.setNo = st.columnInt(0);
        r.address = st.columnInt(1);
        r.value = st.columnInt64(2);
        r.valCal = st.columnText(3);
        r.byteCount = st.columnInt(4);
        // An address of 0 or less marks a setting without a place on the card; it is skipped
        // without an error.
        if (r.address > 0)
            placeSetting(img, r, range, fOperation);
    }
}

// Refuses what a plain cast would wrap: 256 would otherwise reach the card as 0. The second
// argument names the field in the message.
std::uint8_t byteOf(qint64 v, const QString& what)
{
    if (v < 0 || v > 255)
        fail(QStringLiteral("%1（%2）がカードに収まりません。").arg(what).arg(v));
    return std::uint8_t(v);
}

// Accepts 0 as well as the channels 1 to 96, because the group tables use 0 for no message.
// messageUse, which turns the channel into a position, has its own check starting at 1.
std::uint8_t channelOf(qint64 ch)
{
    if (ch < 0 || ch > 96)
        fail(QStringLiteral("メッセージ%1chはカードに書けません。").arg(ch));
    return std::uint8_t(ch);
}

// Encodes the number into the start of the record; the kind and gain bytes are left to the caller.
void putTelephone(std::uint8_t* record, int telNo, const QString& number)
{
    if (!encodeTelephone(number, record))
        fail(QStringLiteral("転送先%1の電話番号「%2」にカードに書けない文字があります。").arg(telNo).arg(number));
}

// The result goes straight into an offset calculation, so a selection text that is not known has
// to stop here: a negative index would point in front of the group's records.
int selectIndexOf(int group, const QString& select)
{
    const int index = selectIndex(select);
    if (index < 0)
        fail(QStringLiteral("グループ%1の選択「%2」はカードに書けません。").arg(group).arg(select));
    return index;
}

// Third-level groups are numbered 111 to 199, and those ending in 0, such as 120, have no place in
// the layout. The SQL ranges let them through, so this must run before the offset is computed.
void checkLevel3Group(int g)
{
    if (g % 10 == 0)
        fail(QStringLiteral("グループ%1はカードに書けません。").arg(g));
}

// Copies the written part of an image into its area of the file.
void writeArea(QByteArray& file, std::uint32_t areaOffset, const Image& img, int imageSize)
{
    // Nothing is compared here: the size given by the caller has to fit both the image and the
    // area.
    std::memcpy(file.data() + areaOffset, img.data(), size_t(imageSize));
}

// The state of one build. makeCardImage sets now and the starting fills, then calls the parts in
// an order that matters, because installationTest copies what the settings parts left in cc.
struct Writer {
    explicit Writer(const CardHooks& h) : hooks(h) {}
    // Held by reference, so the hooks have to outlive the Writer.
    const CardHooks& hooks;
    // Areas that no part writes stay 0xFF, while bytes inside a written area that nothing filled
    // are 0, from the images below.
    QByteArray file = QByteArray(int(kCardDataFileSize), char(0xFF));
    Image cc = Image(pld::kSizeCC, 0);
    Image d0 = Image(pld::kSizeD0, 0);
    Image ee = Image(pld::kSizeEE, 0);
    // Read once for the whole build, so that the time stamps and the first calendar year agree
    // even when the build runs past midnight.
    QDateTime now;

    // Also runs for the installation test without fLine, and sets the line time stamp in that case
    // too.
    void lineSettings()
    {
        hooks.step();
        putTimeStamp(&cc[cc::LineTime], now);
        placeSettings(cc, QStringLiteral("fldSetType = 1"), kLineRange, false);
        writeArea(file, pld::kFileOffCC, cc, cc::ImageSize);
        hooks.add(1);
    }

    void registeredSettings(bool fRegist, bool fOperation)
    {
        hooks.step();
        // Without fRegist the settings are written for the installation test alone. The stamp then
        // stays 0, and the card list in CardInfo.cpp shows the registered data as absent.
        if (fRegist)
            putTimeStamp(&cc[cc::RegistTime], now);
        // Settings 202 to 205 are taken whatever their type, next to types 2 and 4 and type 3
        // without 131 and 133.
        placeSettings(cc,
                      QStringLiteral("fldSetType IN (2, 4) OR (fldSetType = 3 AND fldSetNo NOT IN (131, 133)) "
                                     "OR fldSetNo BETWEEN 202 AND 205"),
                      kRegistRange, fOperation);
        writeArea(file, pld::kFileOffCC, cc, cc::ImageSize);
        hooks.add(0);
    }

    // Splits each destination over two areas: number, kind and gain go to D0, name and use flag to
    // EE. Both images are therefore copied at the end.
    void destinations()
    {
        hooks.step();
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldTelNo, fldComment, fldTelephone, fldTelType, fldTalkGain, fldUse FROM tblTelephone "
            "WHERE ") + telNoIn(kPoolSlots) + QStringLiteral(" OR (?1 AND ") + telNoIn(kTransferOnlySlots)
            + QStringLiteral(") ORDER BY fldTelNo"));
        // The flag switches the second number set in the query on or off, so transfer-only
        // destinations are read only while that mode is in use.
        st.bind(1, gfTransOnly);
        while (st.step()) {
            const int no = st.columnInt(0);
            // Numbers up to 50 lie in the pool; the others the query returns have their own
            // offsets.
            const bool pool = no <= 50;
            std::uint8_t* rec = &d0[size_t(pool ? d0::tel(no) : d0::transOnly(no))];
            putTelephone(rec, no, st.columnText(2));
            rec[d0::TelKind] = byteOf(st.columnInt64(3), QStringLiteral("転送先%1の種別").arg(no));
            rec[d0::TelGain] = byteOf(st.columnInt64(4), QStringLiteral("転送先%1の通話レベル").arg(no));
            putText(&ee[size_t(pool ? ee::telName(no) : ee::transOnlyName(no))], trimRight(st.columnText(1)));
            ee[size_t(pool ? ee::telUse(no) : ee::transOnlyUse(no))] = st.columnBool(5) ? 1 : 0;
        }
        writeArea(file, pld::kFileOffD0, d0, d0::ImageSize);
        writeArea(file, pld::kFileOffEE, ee, ee::ImageSize);
        hooks.add(1);
    }

    // A selection record has four bytes: the group's message, the destination, the call message
    // and the arrival message. The first loop repeats the group message in every selection of the
    // group, the second fills the other three bytes where a step exists.
    void selectionGroups()
    {
        hooks.step();
        sql::Statement groups = gdbData.prepare(QStringLiteral(
            "SELECT fldGroupNo, fldMessage FROM tblGroup WHERE fldGroupNo BETWEEN 1 AND 5 AND fldMessage <> 0 "
            "ORDER BY fldGroupNo"));
        while (groups.step()) {
            const int g = groups.columnInt(0);
            const std::uint8_t ch = channelOf(groups.columnInt64(1));
            for (int s = 0; s < d0::Selections; ++s)
                d0[size_t(d0::select(g, s))] = ch;
        }
        sql::Statement steps = gdbData.prepare(QStringLiteral(
            "SELECT fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival FROM tblGroupStep "
            "WHERE fldGroupNo BETWEEN 1 AND 5 ORDER BY fldGroupNo, fldSelectNo, rowid"));
        while (steps.step()) {
            const int g = steps.columnInt(0);
            // A selection that occurs twice in a group is written twice to the same record;
            // through the rowid order the later row stays.
            std::uint8_t* rec = &d0[size_t(d0::select(g, selectIndexOf(g, steps.columnText(1))))];
            rec[1] = byteOf(steps.columnInt64(2), QStringLiteral("グループ%1の転送先").arg(g));
            rec[2] = channelOf(steps.columnInt64(3));
            rec[3] = channelOf(steps.columnInt64(4));
        }
        writeArea(file, pld::kFileOffD0, d0, d0::ImageSize);
        hooks.add(1);
    }

    // Writes the answer tree. Unlike the selection groups, guidance messages and steps have
    // separate places here. With gfTwoStep the groups 101 to 109 are the last level and carry the
    // steps; without it the groups 111 to 199 do.
    void tree()
    {
        hooks.step();
        sql::Statement groups = gdbData.prepare(QStringLiteral(
            "SELECT fldGroupNo, fldMessage FROM tblGroup "
            "WHERE fldGroupNo BETWEEN 101 AND 109 OR (?1 AND fldGroupNo BETWEEN 111 AND 199) ORDER BY fldGroupNo"));
        groups.bind(1, !gfTwoStep);
        while (groups.step()) {
            const int g = groups.columnInt(0);
            const std::uint8_t ch = channelOf(groups.columnInt64(1));
            if (g <= 109) {
                d0[size_t(d0::level2Guidance(g))] = ch;
            } else {
                checkLevel3Group(g);
                d0[size_t(d0::level3Guidance(g))] = ch;
            }
        }
        const int lo = gfTwoStep ? 101 : 111;
        const int hi = gfTwoStep ? 109 : 199;
        sql::Statement steps = gdbData.prepare(QStringLiteral(
            "SELECT s.fldGroupNo, s.fldSelectNo, s.fldTransNo, s.fldMsgCall, s.fldMsgArrival FROM tblGroupStep s "
            "WHERE s.fldGroupNo = 100 OR (?1 AND s.fldGroupNo BETWEEN ?2 AND ?3 AND EXISTS "
            "(SELECT 1 FROM tblGroup g WHERE g.fldGroupNo = s.fldGroupNo AND g.fldAnsOnly = 0)) "
            "ORDER BY s.fldGroupNo, s.fldSelectNo, s.rowid"));
        // With gfTreeAnsOnly just the rows of group 100 are read. Otherwise the steps of the last
        // level are added, except for groups marked answer-only or missing from tblGroup.
        steps.bindAll(!gfTreeAnsOnly, lo, hi);
        while (steps.step()) {
            const int g = steps.columnInt(0);
            const int index = selectIndexOf(g, steps.columnText(1));
            int at;
            if (g == 100) {
                at = d0::Level1Step;  // the level's time-out row, whatever its selection
            } else {
                // A tree group has places for the selection indexes 0 to 8; a higher one would run
                // into the bytes of the next group.
                if (index > 8)
                    fail(QStringLiteral("グループ%1の「%2」はカードに書けません。").arg(g).arg(steps.columnText(1)));
                if (g >= 111)
                    checkLevel3Group(g);
                at = g <= 109 ? d0::level2Step(g, index) : d0::level3Step(g, index);
            }
            // Three bytes in a row: destination, call message, arrival message.
            d0[size_t(at)] = byteOf(steps.columnInt64(2), QStringLiteral("グループ%1の転送先").arg(g));
            d0[size_t(at) + 1] = channelOf(steps.columnInt64(3));
            d0[size_t(at) + 2] = channelOf(steps.columnInt64(4));
        }
        writeArea(file, pld::kFileOffD0, d0, d0::ImageSize);
        hooks.add(1);
    }

    // Writes one flag byte per channel into the CC image, which already holds the registered
    // settings; the copy at the end therefore writes those again unchanged.
    void messageUse()
    {
        hooks.step();
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldCh, fldUse, fldNecessary FROM tblMessage WHERE fldType NOT IN (0, 10, 11) ORDER BY fldCh"));
        while (st.step()) {
            const qint64 ch = st.columnInt64(0);
            if (ch < 1 || ch > 96)
                fail(QStringLiteral("メッセージ%1chはカードに書けません。").arg(ch));
            // A channel counts as used only when the row is both in use and necessary.
            cc[size_t(cc::messageUse(int(ch)))] = st.columnBool(1) && st.columnBool(2) ? 1 : 0;
        }
        writeArea(file, pld::kFileOffCC, cc, cc::ImageSize);
        hooks.add(2);
    }

    // The installation test goes to DC and DD only; it works on copies so that
    // the settings and tables of the same write stay as they are.
    void installationTest()
    {
        hooks.step();
        // Taken after the settings parts have run, so DC starts with the line and registered
        // settings of this write.
        Image dc = cc;
        // Set here even without fRegist. CardInfo.cpp looks at this stamp to decide whether the
        // card holds test destinations.
        putTimeStamp(&dc[cc::RegistTime], now);
        placeSettings(dc, QStringLiteral("fldSetType = 5"), kRegistRange, true);
        dc[size_t(cc::messageUse(93))] = 1;
        dc[size_t(cc::messageUse(94))] = 1;
        // Has to follow placeSettings: the fixed modes replace whatever the copy or the type 5
        // settings left in these bytes.
        dc[cc::AnsModeFirst] = 1;
        for (int i = cc::AnsModeFirst + 1; i <= cc::AnsModeLast; ++i)
            dc[size_t(i)] = 0;
        dc[cc::TestModeA] = cc::TestModeCode;
        dc[cc::TestModeB] = cc::TestModeCode;
        writeArea(file, pld::kFileOffDC, dc, cc::ImageSize);

        // Uses the D0 layout but starts from zeros, not from d0, so none of the real destinations
        // or groups get in.
        Image dd(pld::kSizeDD, 0);
        // No transfer line behind an answer-only line: nothing to call.
        const bool blank = glAnsLine == 3 && glTransLine == 10;
        sql::Statement tels = gdbData.prepare(QStringLiteral(
            "SELECT fldTelNo, fldTelephone, fldTelType, fldTalkGain FROM tblTelephone "
            "WHERE fldTelNo BETWEEN 201 AND 202 ORDER BY fldTelNo"));
        while (tels.step()) {
            const int no = tels.columnInt(0);
            // The test destinations 201 and 202 take the pool places 1 and 2.
            std::uint8_t* rec = &dd[size_t(d0::tel(no - 200))];
            putTelephone(rec, no, blank ? QString() : tels.columnText(1));
            // The kind 255 marks the place as empty; the card list then shows it as not
            // registered.
            rec[d0::TelKind] = blank ? 255 : byteOf(tels.columnInt64(2), QStringLiteral("転送先%1の種別").arg(no));
            rec[d0::TelGain] = blank ? 0 : byteOf(tels.columnInt64(3), QStringLiteral("転送先%1の通話レベル").arg(no));
        }
        sql::Statement group = gdbData.prepare(
            QStringLiteral("SELECT fldMessage FROM tblGroup WHERE fldGroupNo = 50 AND fldMessage <> 0"));
        if (group.step()) {
            const std::uint8_t ch = channelOf(group.columnInt64(0));
            // Group 50 is written in the place of group 1.
            for (int s = 0; s < d0::Selections; ++s)
                dd[size_t(d0::select(1, s))] = ch;
        }
        sql::Statement steps = gdbData.prepare(QStringLiteral(
            "SELECT fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival FROM tblGroupStep WHERE fldGroupNo = 50 "
            "ORDER BY fldSelectNo, rowid"));
        while (steps.step()) {
            std::uint8_t* rec = &dd[size_t(d0::select(1, selectIndexOf(50, steps.columnText(0))))];
            const qint64 trans = steps.columnInt64(1);
            // 0 is the disconnect destination; the test's own are 201 and 202.
            if (trans != 0 && (trans <= 200 || trans > 455))
                fail(QStringLiteral("グループ50の転送先%1はカードに書けません。").arg(trans));
            // The numbers move down by 200 to match the places above: 201 becomes 1, and 455, the
            // highest accepted, becomes 255, the largest byte. The range was checked before blank
            // is looked at, so a wrong number is refused even when nothing is to be called.
            rec[1] = blank || trans == 0 ? 0 : std::uint8_t(trans - 200);
            rec[2] = blank ? 0 : channelOf(steps.columnInt64(2));
            rec[3] = blank ? 0 : channelOf(steps.columnInt64(3));
        }
        writeArea(file, pld::kFileOffDD, dd, d0::ImageSize);
        hooks.add(1);
    }

    // Fills EE with pattern comments and holidays, D0 with the day patterns and D1 with the
    // calendar. EE is copied twice, the second time with the holidays added to the comments.
    void schedule()
    {
        hooks.step();
        sql::Statement comments = gdbData.prepare(
            QStringLiteral("SELECT fldNo, fldComment FROM tblDayPattern WHERE fldNo <> 0 ORDER BY fldNo"));
        while (comments.step()) {
            const int n = comments.columnInt(0);
            if (n < 1 || n > d0::PatternCount)
                fail(QStringLiteral("日パターン%1はカードに書けません。").arg(n));
            putText(&ee[size_t(ee::patternComment(n))], trimRight(comments.columnText(1)));
        }
        writeArea(file, pld::kFileOffEE, ee, ee::ImageSize);

        sql::Statement steps = gdbData.prepare(QStringLiteral(
            "SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ?1 "
            "ORDER BY fldHour, fldMinute, rowid"));
        for (int n = 1; n <= d0::PatternCount; ++n) {
            std::uint8_t* p = &d0[size_t(d0::pattern(n))];
            // An entry is three bytes: mode, hour, minute. Unused entries stay 0xFF, and a pattern
            // without steps is recognised by its 0xFF first byte.
            std::memset(p, 0xFF, d0::PatternSize);
            steps.reset();
            steps.bind(1, n);
            int entry = 0;
            bool first = true;
            while (steps.step()) {
                const qint64 hour = steps.columnInt64(0);
                const qint64 minute = steps.columnInt64(1);
                if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
                    fail(QStringLiteral("日パターン%1の時刻（%2:%3）はカードに書けません。").arg(n).arg(hour).arg(minute));
                // A pattern has to begin at 00:00. With a first step at 08:30 in mode 2 the bytes
                // are 0 0 0, then 2 0x08 0x30. The added entry uses up one of the places counted
                // below.
                if (first && (hour != 0 || minute != 0)) {
                    p[0] = p[1] = p[2] = 0;  // stop from 00:00
                    entry = 1;
                }
                first = false;
                if (entry >= d0::PatternEntries)
                    fail(QStringLiteral("日パターン%1の変化点が多すぎます。").arg(n));
                std::uint8_t* e = p + entry * 3;
                e[0] = byteOf(steps.columnInt64(2), QStringLiteral("日パターン%1の動作").arg(n));
                e[1] = toBcd(int(hour));
                e[2] = toBcd(int(minute));
                ++entry;
            }
        }
        writeArea(file, pld::kFileOffD0, d0, d0::ImageSize);
        hooks.step();

        // Five calendar years from the current one, day by day.
        const int firstYear = now.date().year();
        const ScheduleRows rows = loadScheduleRows(firstYear);
        // Points into the file buffer itself, so the calendar needs no writeArea.
        std::uint8_t* d1 = reinterpret_cast<std::uint8_t*>(file.data()) + pld::kFileOffD1;
        int pos = 0;
        std::vector<std::uint8_t> codes;
        QStringList names;
        for (int y = firstYear; y < firstYear + d1::Years; ++y) {
            for (int m = 1; m <= 12; ++m) {
                resolveMonth(rows, y, m, codes, names, false);
                // codes is indexed by the day of the month, hence the start at 1. The days of all
                // months follow each other without gaps.
                for (size_t d = 1; d < codes.size(); ++d)
                    d1[pos++] = codes[d];
            }
            hooks.add(1);
            hooks.step();
        }
        // Two BCD digits: 2024 is stored as 0x24.
        d1[d1::FirstYear] = toBcd(firstYear % 100);

        hooks.step();
        sql::Statement holidays = gdbData.prepare(QStringLiteral(
            "SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu "
            "ORDER BY fldMonth, fldDay, rowid"));
        int count = 0;
        while (holidays.step()) {
            // A row with day 0 is no holiday: its last two columns hold the patterns for holidays
            // and substitute holidays. It does not count towards the limit.
            if (holidays.columnInt64(1) == 0) {
                ee[ee::HolidayPattern] = byteOf(holidays.columnInt64(3), QStringLiteral("祝日のパターン"));
                ee[ee::SubstitutePattern] = byteOf(holidays.columnInt64(4), QStringLiteral("振替休日のパターン"));
                continue;
            }
            if (count >= ee::Holidays)
                fail(QStringLiteral("祝日の登録が%1件を超えています。").arg(ee::Holidays));
            std::uint8_t* rec = &ee[size_t(ee::holiday(count++))];
            // Month and day are plain binary here, not BCD as in the day patterns.
            rec[0] = byteOf(holidays.columnInt64(0), QStringLiteral("祝日の月"));
            rec[1] = byteOf(holidays.columnInt64(1), QStringLiteral("祝日の日"));
            putText(rec + 2, holidays.columnText(2));
        }
        writeArea(file, pld::kFileOffEE, ee, ee::ImageSize);
        hooks.add(6);
    }

    void header()
    {
        std::memcpy(file.data() + pld::kFileOffAA, pld::kCardId, pld::kCardIdSize);
        std::memcpy(file.data() + pld::kFileOffAA + pld::kOffPcVer, kDataVersion, sizeof kDataVersion);
    }
};

} // namespace

// Both settings parts also run for fOperation, because installationTest builds on their result.
// The tables of answer modes that are switched off are not read, so bad data in them does not stop
// the write. fSchedule without gfTimer writes no schedule and reports nothing.
QByteArray makeCardImage(bool fLine, bool fRegist, bool fSchedule, bool fOperation, const CardHooks& hooks)
{
    Writer w(hooks);
    w.now = hooks.now ? hooks.now() : mk::Clock::now();
    // Statistics start: none. Day patterns: none until the schedule is written.
    std::memset(&w.cc[cc::TotalStart], 0xFF, cc::TotalStartSize);
    // Needed even without a schedule: destinations copies the whole D0 image, and patterns left at
    // 0 would be taken for registered ones.
    std::memset(w.d0.data(), 0xFF, size_t(d0::PatternCount * d0::PatternSize));

    if (fLine || fOperation)
        w.lineSettings();
    if (fRegist || fOperation)
        w.registeredSettings(fRegist, fOperation);
    if (fRegist) {
        w.destinations();
        if (gfAnsTrans)
            w.selectionGroups();
        if (gfAnsTree)
            w.tree();
        w.messageUse();
    }
    if (fOperation)
        w.installationTest();
    if (fSchedule && gfTimer)
        w.schedule();
    w.header();
    return w.file;
}

} // namespace mk::card

// Only CardDataError is turned into a return code. sError is set on failure and left alone on
// success.
std::int32_t pfnlMakeCardData(const QString& sPath, bool fLine, bool fRegist, bool fSchedule, bool fOperation,
                              const mk::card::CardHooks& hooks, QString* sError)
{
    using namespace mk::card;
    QByteArray image;
    try {
        image = makeCardImage(fLine, fRegist, fSchedule, fOperation, hooks);
    } catch (const CardDataError& e) {
        if (sError)
            *sError = e.text;
        return kCardDataInvalid;
    }
    // Reached only with a complete image.
    if (mk::replaceFileContent(sPath, image) != 0) {
        if (sError)
            *sError = QStringLiteral("%1 を書き込めません。").arg(sPath);
        return kCardFileWrite;
    }
    return kCardDone;
}
