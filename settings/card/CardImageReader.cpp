/*
 * Loads a card data file into the settings database, replacing the chosen blocks: line settings,
 * registered data, schedule and installation test. pfnlLoadCardData checks size, card id and
 * version before it opens a transaction, then Reader::run decodes the areas in a fixed order and
 * the commit follows only when all of it succeeded. The order matters because settings are decoded
 * first and reloaded into the global flags, which then decide how destinations and the guidance
 * tree are read. Single records that fail their range checks are skipped and the load goes on,
 * while a setting whose address lies outside its area stops it with CardDataError. After a failure
 * the global flags are loaded again from the database.
 */
#include "card/CardImageReader.h"

#include "store/FileHelpers.h"
#include "store/Calendar.h"
#include "card/CardImageWriter.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/TelData.h"
#include "store/DerivedFlags.h"
#include "store/Numbers.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/StoreTransaction.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace mk::card {
namespace {

const QString kHoldingComment = QStringLiteral("登録値保持用");

// Takes the first byte of a time stamp or of the calendar. 0x00 counts as blank just like 0xFF, so
// a stamp whose year ends in 00 is taken as no data.
bool present(std::uint8_t yearByte) { return yearByte != 0x00 && yearByte != 0xFF; }
// Zero passes here but not in isGuidance: a step may go without a message, while a group's
// guidance needs a real channel.
bool isChannel(int b) { return b >= 0 && b <= 96; }
bool isGuidance(int b) { return b >= 1 && b <= 96; }
bool isPoolDestination(int b) { return b >= 1 && b <= 50; }
bool isTalkGain(int b) { return b <= 3; }
// The holiday list's pattern values: a pattern, or 255 for "none of its own".
bool isHolidayPattern(int b) { return b <= 30 || b == 255; }

// Day codes of the holiday list: a date of the month, the equinox (March
// and September), the n-th weekday (tens 4-8, units 1-7).
bool isHolidayDay(int month, int code)
{
    if (code >= 1 && code <= 31)
        return code <= gfniGetLastDay(month, 0);
    if (code == 35)
        return month == 3 || month == 9;
    // The units test cuts the gaps out of the range: 41-47 pass, while 48, 49 and 50 fail.
    return code >= 41 && code <= 87 && code % 10 >= 1 && code % 10 <= 7;
}

// Both ends are inclusive.
struct Range {
    int lo, hi;
};

// Views into one card file already checked for size; it owns nothing, so the buffer and the hooks
// must outlive it. The area pointers are computed from file, which therefore has to stay the first
// member. They carry the names of the offset namespaces, which works because a name before "::" is
// never looked up as a variable.
struct Reader {
    const std::uint8_t* file;
    const CardHooks& hooks;
    const std::uint8_t* cc = file + pld::kFileOffCC;
    const std::uint8_t* d0 = file + pld::kFileOffD0;
    const std::uint8_t* d1 = file + pld::kFileOffD1;
    const std::uint8_t* ee = file + pld::kFileOffEE;
    const std::uint8_t* dc = file + pld::kFileOffDC;
    const std::uint8_t* dd = file + pld::kFileOffDD;

    // The address comes from tblSetting, not from the card, so a miss means the settings table
    // does not fit the layout. Throwing ends the whole load before its commit.
    static std::uint8_t settingByte(const std::uint8_t* img, int setNo, int at, Range r)
    {
        if (at < r.lo || at > r.hi)
            throw CardDataError(QStringLiteral("設定%1のカード上の位置（%2）が範囲（%3～%4）の外です。")
                                    .arg(setNo)
                                    .arg(at)
                                    .arg(r.lo)
                                    .arg(r.hi));
        return img[at];
    }

    // Settings of the rows `where` selects, from a CC-layout image.
    static void decodeSettings(const std::uint8_t* img, const QString& where, Range range)
    {
        struct Row {
            SetData data;
            int address, byteCount;
            QString valCal;
        };
        // The rows are collected first so that the SELECT is finished before the same table is
        // updated.
        std::vector<Row> rows;
        {
            sql::Statement st = gdbData.prepare(
                QStringLiteral("SELECT fldSetType, fldSetNo, fldValue, fldInputMode, fldShowStr, fldSelect1, "
                               "fldSelect2, fldSelect3, fldSelect4, fldSelect5, fldMin, fldMax, fldAddress, "
                               "fldValCal, fldByte FROM tblSetting WHERE ") +
                where + QStringLiteral(" ORDER BY fldSetNo"));
            while (st.step()) {
                // Settings without a positive address have no place on the card and keep their
                // value.
                if (st.columnInt(12) <= 0)
                    continue;
                rows.push_back({mk::setDataFromRow(st), st.columnInt(12), st.columnInt(14), st.columnText(13)});
            }
        }
        sql::Statement update =
            gdbData.prepare(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"));
        for (const Row& r : rows) {
            const int no = r.data.SetNo;
            const bool scaled = r.valCal.startsWith(u'/');
            // d has two uses: with a leading "/" it is the factor that undoes the card's scaling,
            // and in both forms it is the tolerance for matching a choice further down.
            const qint64 d = static_cast<qint64>(mk::leadingNumber(scaled ? r.valCal.mid(1) : r.valCal));
            qint64 v;
            switch (no) {
            case 1: case 2: case 3:
                // These bytes lie at 189-191, just past the line range the caller passes, so they
                // get a range of their own. The answer modes at 252-255 need the same against the
                // registered data range.
                v = settingByte(img, no, r.address, {cc::LineKindFirst, cc::LineKindLast});
                break;
            case 22: case 23: case 24:
                // Any nonzero byte counts as on.
                v = settingByte(img, no, r.address, {cc::LineFirst, cc::LineLast}) != 0 ? 1 : 0;
                break;
            case 37: case 38: case 39:
                // The card holds this flag inverted: byte 0 gives 1 and byte 1 gives 0. TwoStep
                // below is read the same way.
                v = std::abs(int(settingByte(img, no, r.address, {cc::LineFirst, cc::LineLast})) - 1);
                break;
            case setno::TwoStep:
                v = std::abs(int(settingByte(img, no, r.address, {cc::RegistFirst, cc::RegistLast})) - 1);
                break;
            case setno::AnsTrans: case setno::AnsTree: case setno::TransOnly: case setno::AnsOnly:
                v = settingByte(img, no, r.address, {cc::AnsModeFirst, cc::AnsModeLast});
                break;
            default: {
                v = 0;
                const int width = std::max(1, r.byteCount);
                // The lowest address holds the least significant byte, so the loop runs from the
                // top down: bytes 0x10, 0x27 give 0x27 * 256 + 0x10 = 10000. Each byte is
                // range-checked, so a wide value cannot run over the end of its area.
                for (int i = width - 1; i >= 0; --i)
                    v = v * 256 + settingByte(img, no, r.address + i, range);
                if (scaled)
                    v *= d;
            }
            }
            // The card keeps values scaled down; give back the value the
            // screens would have offered.
            if (r.data.ShowStr.contains(QStringLiteral("[*/1000]秒")) && v > 0) {
                // Rounds to whole seconds after allowing for one lost card unit. With "/100", byte
                // 29 gives 2900, plus 100 is 3000, so 3000 is stored; byte 30 gives 3100 and also
                // ends at 3000.
                v = (v + d) / 1000 * 1000;
            } else {
                for (int i = 0; i < 5; ++i) {
                    const QString& choice = r.data.Select[size_t(i)];
                    if (choice.isEmpty())
                        continue;  // an unused choice offers no value
                    // Without a display format the choice's position is its value; otherwise the
                    // value is worked out from the choice text.
                    const qint64 value = r.data.ShowStr.isEmpty() ? i : gfnlGetSetValue(r.data, choice);
                    // The first choice within d of the decoded value wins, so the order of the
                    // choices matters when two lie close together.
                    if (value >= v - d && value <= v + d) {
                        v = value;
                        break;
                    }
                }
            }
            // A value the screens could never set is not taken.
            const bool limited = r.data.Min != 0 || r.data.Max != 0;
            // Min and Max both zero mean no limit, and a pair in the wrong order is not applied
            // either. A value outside the limits leaves the stored one as it was.
            if (limited && r.data.Min <= r.data.Max && (v < r.data.Min || v > r.data.Max))
                continue;
            // The statement is shared by all rows and has to be reset before it takes new values.
            update.reset();
            update.bindAll(qint64(v), no);
            update.run();
        }
    }

    // A destination record: number, kind, talk gain. Empty or invalid: false.
    static bool telRecord(const std::uint8_t* rec, int maxKind, QString& number, int& kind, int& gain)
    {
        number = decodeTelephone(rec);
        kind = rec[d0::TelKind];
        gain = rec[d0::TelGain];
        return !number.isEmpty() && kind <= maxKind && isTalkGain(gain);
    }

    // Only rows that already exist in tblTelephone are updated. A card record that is empty or
    // invalid leaves its row unchanged, name included. It relies on gfTransOnly having been
    // reloaded from the card's settings, since that flag decides whether transfer-only rows take
    // part.
    void destinations() const
    {
        std::vector<int> nos;
        {
            sql::Statement st = gdbData.prepare(QStringLiteral(
                "SELECT fldTelNo FROM tblTelephone WHERE ") + telNoIn(kPoolSlots) + QStringLiteral(" OR (?1 AND ")
                + telNoIn(kTransferOnlySlots) + QStringLiteral(") ORDER BY fldTelNo"));
            st.bind(1, gfTransOnly);
            while (st.step())
                nos.push_back(st.columnInt(0));
        }
        sql::Statement update = gdbData.prepare(QStringLiteral(
            "UPDATE tblTelephone SET fldComment = ?1, fldTelephone = ?2, fldTelType = ?3, fldTalkGain = ?4 "
            "WHERE fldTelNo = ?5"));
        for (const int no : nos) {
            const bool pool = no <= 50;
            QString number;
            int kind, gain;
            // Transfer-only numbers keep their arrival guidance in the kind byte.
            if (!telRecord(d0 + (pool ? d0::tel(no) : d0::transOnly(no)), pool ? 4 : 96, number, kind, gain))
                continue;
            const QString name = cardText(ee + (pool ? ee::telName(no) : ee::transOnlyName(no)));
            update.reset();
            update.bindAll(name, number, kind, gain, no);
            update.run();
        }
    }

    static void addStep(int group, const QString& select, int trans, int call, int arrival)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     group, select, trans, call, arrival);
    }
    static void setGroupMessage(int group, int ch)
    {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = ?2"), ch, group);
    }
    static void setSetting(int no, int value)
    {
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    }

    // Selection records of one group in a D0-layout image; destinations
    // offset by `transBase`, only 1..maxDest taken.
    static void selectionSteps(const std::uint8_t* img, int imgGroup, int group, int maxDest, int transBase)
    {
        for (int s = 0; s < d0::Selections; ++s) {
            const std::uint8_t* rec = img + d0::select(imgGroup, s);
            // A blank guidance byte ends the group, whereas a record with a bad destination or
            // channel is only passed over.
            if (rec[0] == 0x00 || rec[0] == 0xFF)
                break;
            if (rec[1] >= 1 && rec[1] <= maxDest && isChannel(rec[2]) && isChannel(rec[3]))
                addStep(group, selectText(s), rec[1] + transBase, rec[2], rec[3]);
        }
    }

    void selectionGroups() const
    {
        // The guidance of a group is taken from its first selection record. If that is not a
        // channel from 1 to 96, the group keeps its message.
        for (int g = 1; g <= d0::SelectGroups; ++g)
            if (isGuidance(d0[d0::select(g, 0)]))
                setGroupMessage(g, d0[d0::select(g, 0)]);
        for (int g = 1; g <= d0::SelectGroups; ++g)
            selectionSteps(d0, g, g, 50, 0);
    }

    // Reads guidances and steps of the answer tree. Groups 101-109 are the second level and
    // 111-199 the third, where multiples of ten do not exist. Guidances must be set before the
    // steps, because the answer-only update below looks at fldMessage.
    void tree() const
    {
        for (int g = 101; g <= 109; ++g)
            if (isGuidance(d0[d0::level2Guidance(g)]))
                setGroupMessage(g, d0[d0::level2Guidance(g)]);
        for (int g = 111; g <= 199; ++g)
            if (g % 10 != 0 && isGuidance(d0[d0::level3Guidance(g)]))
                setGroupMessage(g, d0[d0::level3Guidance(g)]);

        // The top level has a single step on the card, the one taken at time-out.
        const std::uint8_t* top = d0 + d0::Level1Step;
        if (isPoolDestination(top[0]) && isChannel(top[1]) && isChannel(top[2]))
            addStep(100, kSelectTimeOut, top[0], top[1], top[2]);

        // Destinations hang on the lowest level in use: the second with two steps, otherwise the
        // third. Both layouts start at offset 2650 and overlap, so gfTwoStep must already be the
        // card's value or the bytes are read as the wrong groups.
        const int lo = gfTwoStep ? 101 : 111;
        const int hi = gfTwoStep ? 109 : 199;
        bool anyRow = false;
        for (int g = lo; g <= hi; ++g) {
            if (g % 10 == 0)
                continue;
            bool got = false;
            for (int i = 0; i < 9; ++i) {
                // In the three-step layout, dial 4 of group 123 is index 3, found at 2650 + 243 +
                // 2 * 27 + 3 * 3 = 2956.
                const std::uint8_t* e = d0 + (gfTwoStep ? d0::level2Step(g, i) : d0::level3Step(g, i));
                if (isPoolDestination(e[0]) && isChannel(e[1]) && isChannel(e[2])) {
                    addStep(g, selectText(i), e[0], e[1], e[2]);
                    got = true;
                }
            }
            // A group that has a guidance but received no destination only answers; groups without
            // a guidance are left alone.
            gdbData.exec(
                QStringLiteral("UPDATE tblGroup SET fldAnsOnly = ?1 WHERE fldGroupNo = ?2 AND fldMessage <> 0"), !got,
                g);
            anyRow = anyRow || got;
        }
        // With no destination in the whole level, answer-only is a matter for the tree as a whole:
        // the group marks are cleared and the setting below carries it instead. The time-out step
        // of group 100 does not count here.
        if (!anyRow)
            gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldAnsOnly = 0 WHERE fldGroupNo BETWEEN ?1 AND ?2"), lo,
                         hi);
        if (gfAnsTree)
            setSetting(setno::TreeAnsOnly, anyRow ? 0 : 1);
    }

    // One use byte per channel, nonzero for in use; only message rows of the listed types take it
    // over.
    void messageUse() const
    {
        sql::Statement update = gdbData.prepare(
            QStringLiteral("UPDATE tblMessage SET fldUse = ?1 WHERE fldCh = ?2 AND fldType IN (1, 2, 9)"));
        for (int ch = 1; ch <= 96; ++ch) {
            update.reset();
            update.bindAll(cc[cc::messageUse(ch)] != 0, ch);
            update.run();
        }
    }

    // Fills in pattern comments and switching steps. An empty comment on the card leaves the
    // existing one in place.
    void dayPatterns() const
    {
        sql::Statement comment =
            gdbData.prepare(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"));
        for (int n = 1; n <= d0::PatternCount; ++n) {
            const QString text = cardText(ee + ee::patternComment(n));
            if (text.isEmpty())
                continue;
            comment.reset();
            comment.bindAll(text, n);
            comment.run();
        }
        sql::Statement insert = gdbData.prepare(QStringLiteral(
            "INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, fldStepMode) "
            "VALUES (?1, ?2, ?3, '', ?4)"));
        for (int n = 1; n <= d0::PatternCount; ++n) {
            // A pattern switches once at a time of day: a damaged file's
            // second step at the same time is skipped, the first one kept.
            std::set<int> times;
            for (int i = 0; i < d0::PatternReadEntries; ++i) {
                // An entry is mode, hour and minute, the last two in BCD: 17, 0x08, 0x30 is mode
                // 17 at 08:30.
                const std::uint8_t* e = d0 + d0::pattern(n) + i * 3;
                // 0xFF in the mode byte ends the pattern, while an invalid entry is skipped and
                // the following ones are still read.
                if (e[0] == 0xFF)
                    break;
                if (e[0] == 0 && e[1] == 0 && e[2] == 0)
                    continue;  // the stop from 00:00 the writer adds
                const int hour = fromBcd(e[1]), minute = fromBcd(e[2]);
                if (!isStepMode(e[0]) || hour < 0 || hour > 23 || minute < 0 || minute > 59)
                    continue;
                // The key is minutes since midnight, 510 for 08:30. The set belongs to one
                // pattern, so different patterns may use the same time.
                if (!times.insert(hour * 60 + minute).second)
                    continue;
                insert.reset();
                insert.bindAll(n, hour, minute, int(e[0]));
                insert.run();
            }
        }
    }

    // The calendar holds one pattern byte per day, without gaps, for five years from its first
    // year. currentYear is passed in so that the whole load works with one date.
    void calendar(int currentYear) const
    {
        const int yy = fromBcd(d1[d1::FirstYear]);
        // Sets the global flag from the card. A first year that is blank or not valid BCD means no
        // calendar, and then the holidays are not read either.
        gfTimer = present(d1[d1::FirstYear]) && yy >= 0;
        if (gfTimer) {
            const int firstYear = 2000 + yy;
            sql::Statement insert = gdbData.prepare(QStringLiteral(
                "INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (?1, ?2, ?3, ?4, '')"));
            int pos = 0;
            for (int y = firstYear; y < firstYear + d1::Years; ++y) {
                if (y < currentYear) {
                    // Past years are not stored, but their days must still be counted or all later
                    // dates would shift. With a first year of 2024 and a current year of 2025,
                    // reading starts at position 366.
                    pos += gfnfIsLeapYear(y) ? 366 : 365;
                } else {
                    for (int m = 1; m <= 12; ++m) {
                        const int last = gfniGetLastDay(m, y);
                        for (int d = 1; d <= last; ++d) {
                            // The position advances before the test, so a day without a stored
                            // pattern still uses up its byte.
                            const int b = d1[pos++];
                            if (b < 9 || b > 30)
                                continue;
                            insert.reset();
                            insert.bindAll(y, m, d, b);
                            insert.run();
                        }
                    }
                }
                hooks.add(1);
                hooks.step();
            }

            hooks.step();
            holidays();
        }
        setSetting(setno::Timer, gfTimer ? 1 : 0);
        hooks.step();
        // Together with the one per year above, this makes up the schedule's share of
        // cardLoadStepCount.
        hooks.add(6);
    }

    // The row with day 0 is no holiday: it holds the holiday and substitute-day patterns and
    // survives the delete. It is created with 255 in both when the table has none, so the
    // statements below always find a row.
    void holidays() const
    {
        gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0"));
        if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu")) == 0)
            gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, "
                                        "fldSyukujitu, fldMonday) VALUES (0, 0, '', ?1, 255, 255)"),
                         kHoldingComment);
        const qint64 first = gdbData.scalarInt(QStringLiteral("SELECT MIN(rowid) FROM tblSyukujitu"));
        // The two patterns are taken together or not at all; one bad byte keeps both held values.
        if (isHolidayPattern(ee[ee::HolidayPattern]) && isHolidayPattern(ee[ee::SubstitutePattern]))
            gdbData.exec(
                QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ?1, fldMonday = ?2 WHERE rowid = ?3"),
                int(ee[ee::HolidayPattern]), int(ee[ee::SubstitutePattern]), first);
        // Read back rather than taken from the card, so the new rows get the kept values when the
        // card's were refused.
        sql::Statement held =
            gdbData.prepare(QStringLiteral("SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE rowid = ?1"));
        held.bind(1, first);
        held.step();
        const int holiday = held.columnInt(0), monday = held.columnInt(1);

        sql::Statement insert = gdbData.prepare(QStringLiteral(
            "INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday) "
            "VALUES (?1, ?2, ?3, '', ?4, ?5)"));
        for (int i = 0; i < ee::Holidays; ++i) {
            const std::uint8_t* rec = ee + ee::holiday(i);
            const int month = rec[0], code = rec[1];
            const bool rule = month == 0 && code == 36;  // the national-holiday rule row
            // A month outside 1-12 marks the end of the list, except for the rule row with month 0
            // and code 36. A bad day code skips just that record.
            if (!rule && (month < 1 || month > 12))
                break;
            if (!rule && !isHolidayDay(month, code))
                continue;
            insert.reset();
            // The name starts after the month and code bytes and fills the remaining 20 of the
            // 22-byte record.
            insert.bindAll(month, code, cardText(rec + 2), holiday, monday);
            insert.run();
        }
    }

    // Uses the DC and DD areas, laid out like CC and D0, so the same decoders serve. The card's
    // destinations 1 and 2 become telephone rows 201 and 202, and its first selection group
    // becomes group 50.
    void installationTest() const
    {
        decodeSettings(dc, QStringLiteral("fldSetType = 5"), {cc::RegistFirst, cc::RegistLast});
        sql::Statement update = gdbData.prepare(QStringLiteral(
            "UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = ?2, fldTalkGain = ?3 WHERE fldTelNo = ?4"));
        for (int k = 1; k <= 2; ++k) {
            QString number;
            int kind, gain;
            if (!telRecord(dd + d0::tel(k), 4, number, kind, gain))
                continue;
            update.reset();
            update.bindAll(number, kind, gain, 200 + k);
            update.run();
        }
        if (isGuidance(dd[d0::select(1, 0)]))
            setGroupMessage(50, dd[d0::select(1, 0)]);
        // Only the test's own two destinations exist.
        selectionSteps(dd, 1, 50, 2, 200);
    }

    // Each block needs both its flag and a time stamp on the card; the schedule has no stamp of
    // its own and depends on that of the registered data. The progress amounts for line,
    // registered data and test are added even when a block is skipped, so the bar keeps pace with
    // cardLoadStepCount.
    void run(bool fLine, bool fRegist, bool fSchedule, bool fOperation, int currentYear) const
    {
        const bool linePresent = present(cc[cc::LineTime]);
        const bool registPresent = present(cc[cc::RegistTime]);
        const bool testPresent = present(dc[cc::RegistTime]);

        hooks.step();
        if (fLine && linePresent)
            decodeSettings(cc, QStringLiteral("fldSetType = 1"), {cc::LineFirst, cc::LineLast});
        hooks.add(1);
        hooks.step();
        if (fRegist && registPresent)
            decodeSettings(cc,
                           QStringLiteral("fldSetType IN (2, 4) OR (fldSetType = 3 AND fldSetNo NOT IN (131, 133)) "
                                          "OR fldSetNo BETWEEN 202 AND 205"),
                           {cc::RegistFirst, cc::RegistLast});
        // The later blocks see the card's answer modes and tree options.
        gsbGetSettingData();
        if (fRegist && registPresent) {
            hooks.step();
            destinations();
            hooks.step();
            selectionGroups();
            hooks.step();
            tree();
            hooks.step();
            messageUse();
        }
        // Depends on the flag alone and spares messages of type 10.
        if (fRegist)
            gdbData.exec(
                QStringLiteral("UPDATE tblMessage SET fldComment = '', fldFileName = '' WHERE fldType <> 10"));
        hooks.add(5);
        if (fSchedule && registPresent) {
            dayPatterns();
            calendar(currentYear);
        }
        hooks.step();
        if (fOperation && testPresent)
            installationTest();
        hooks.add(1);
        // Runs last, whichever blocks were chosen, because it follows from the tables as the load
        // leaves them.
        mk::recompute::afterCardRead();
    }
};

} // namespace

// The schedule brings it to 7 + 5 + 6 = 18. The amounts run and calendar pass to hooks.add have to
// change along with it.
int cardLoadStepCount(bool fSchedule)
{
    // Line 1, registered data 5, installation test 1; the schedule a step
    // per calendar year and 6 for patterns and holidays.
    return 7 + (fSchedule ? d1::Years + 6 : 0);
}

namespace {

// The load may already have put the card's values into the global flags, so they are read again
// from the database. The handlers call it after the transaction object has been destroyed by
// unwinding.
void restoreGlobals()
{
    try {
        gsbGetSettingData();
    } catch (...) {
        // the caller's failure is the one to report
    }
}

} // namespace
} // namespace mk::card

std::int32_t pfnlLoadCardData(const QString& sPath, bool fLine, bool fRegist, bool fSchedule, bool fOperation,
                              const mk::card::CardHooks& hooks, QString* sError)
{
    using namespace mk::card;
    // The error text is optional, and on success it is left untouched.
    auto refuse = [&](std::int32_t code, const QString& text) {
        if (sError)
            *sError = text;
        return code;
    };
    QFile in(sPath);
    if (!mk::openRegularFile(in))
        return refuse(kCardFileOpen, QStringLiteral("%1 を開けません。").arg(sPath));
    if (in.size() != qint64(kCardDataFileSize))
        return refuse(kCardFileShort, QStringLiteral("%1 はカードデータの大きさではありません。").arg(sPath));
    const QByteArray bytes = in.readAll();
    // The size was right before reading, so this catches a read that broke off. The offsets used
    // from here on rely on the full length.
    if (bytes.size() != qsizetype(kCardDataFileSize))
        return refuse(kCardFileShort, QStringLiteral("%1 を読み込めません。").arg(sPath));
    const auto* file = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (std::memcmp(file + pld::kFileOffAA, pld::kCardId, pld::kCardIdSize) != 0)
        return refuse(kCardFileId, QStringLiteral("ＭＫ－５８６ＥＮＬのカードデータではありません。"));
    // Only a higher version is refused; files of the same or an older one are read.
    if (file[pld::kFileOffAA + pld::kOffPcVer] > pld::kHighestDataVersion)
        return refuse(kCardVersion, QStringLiteral("新しいバージョンのカードデータは読み込めません。"));

    const int currentYear = (hooks.now ? hooks.now() : mk::Clock::now()).date().year();
    try {
        mk::JoinedTransaction tx(gdbData);
        // The reader points into bytes, which stays alive until this function returns.
        Reader{file, hooks}.run(fLine, fRegist, fSchedule, fOperation, currentYear);
        tx.commit();
    } catch (const CardDataError& e) {
        restoreGlobals();
        return refuse(kCardDataInvalid, e.text);
    } catch (...) {
        // Failures other than CardDataError, such as those of the database, go on to the caller
        // once the flags are restored.
        restoreGlobals();
        throw;
    }
    return kCardDone;
}
