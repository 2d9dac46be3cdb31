// The one-table lists: telephone numbers, holidays and specific days.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/TelData.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

namespace mk::print {

namespace {

// The name and number columns: 24 characters, left and centred.
QString nameSpec() { return QStringLiteral("%1L 転送先名").arg(24, 3, 10, QChar(u'0')); }
// arg pads 24 with zeros to three digits, giving 024C, the same form as the specifications written
// out by hand.
QString numberSpec() { return QStringLiteral("%1C 電話番号").arg(24, 3, 10, QChar(u'0')); }

// Cell text stays in the engine between rows, so a row that fills only some cells must clear them
// first.
void clearCells(Engine& e)
{
    for (PrintColumn& c : e.mudtColumn)
        c.sData.clear();
}

// One ruled row of the table at miY, then the next line.
void row(Engine& e)
{
    // The line step comes from miFontSize, so callers must set it to the table's font size before
    // printing rows.
    e.miX = e.miMarginLeft;
    e.psbPrintRow(true);
    e.miY += e.mudtFont[e.miFontSize].iLineHeight;
}

} // namespace

// --- telephone numbers ---------------------------------------------------------

bool pfnfPrintPhone(Engine& e, int iPrintMode, int iTelFrom, int iTelTo)
{
    e.miFontSize = 9;
    // Both limits are included and the title takes one more row: 1-50 gives 51.
    e.miTableRows = iTelTo - iTelFrom + 2;
    // Both layouts have six columns, with the use mark first and the talk volume last. The loop
    // below fills the cells by telephone number and not by iPrintMode, so the range passed in has
    // to suit the mode.
    if (iPrintMode == printmode::Destinations)
        e.setColumns({QStringLiteral("004C 使用"), QStringLiteral("004R 番号"), QStringLiteral("010C 転送種別"), nameSpec(),
                      numberSpec(), QStringLiteral("010C 通話音量")});
    else
        e.setColumns({QStringLiteral("004C 使用"), QStringLiteral("004C 番号"), nameSpec(), numberSpec(),
                      QStringLiteral("010C 着信案内"), QStringLiteral("010C 通話音量")});
    e.psbSetColumn(9);
    e.miPageCount = 1;
    e.miPageNo = 1;
    e.psbPrintHeader(iPrintMode);
    e.psbShowPrintPage();

    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);
    // The use marks as the steps and the schedule stand now: the group
    // editor changes steps without touching them.
    gsbSetTelUse();
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT * FROM tblTelephone WHERE fldTelNo BETWEEN ?1 AND ?2 ORDER BY fldTelNo ASC"));
    st.bindAll(iTelFrom, iTelTo);
    auto& col = e.mudtColumn;
    while (st.step()) {
        TelData tel;
        tel.TelNo = static_cast<std::uint8_t>(st.columnInt(QStringLiteral("fldTelNo")));
        tel.Comment = st.columnText(QStringLiteral("fldComment"));
        tel.Telephone = st.columnText(QStringLiteral("fldTelephone"));
        tel.TelType = static_cast<std::uint8_t>(st.columnInt(QStringLiteral("fldTelType")));
        tel.TalkGain = static_cast<std::uint8_t>(st.columnInt(QStringLiteral("fldTalkGain")));
        const int no = st.columnInt(QStringLiteral("fldTelNo"));
        clearCells(e);
        col[0].sData = gfnsGetMark(st.columnBool(QStringLiteral("fldUse")));
        if (no >= 101 && no <= 105) {
            // The transfer-only rows keep their arrival channel as the kind.
            int arrival = tel.TelType;
            // The arrival channel is saved above because TelType is overwritten here before tel
            // goes to the text functions: 4 when a number is entered, 255 when it is blank. A
            // blank number also sets the arrival value to 255, so the stored channel is not shown.
            if (!tel.Telephone.trimmed().isEmpty()) {
                tel.TelType = 4;
            } else {
                tel.TelType = 255;
                arrival = 255;
            }
            // Transfer-only numbers are shown counted from 1 with a letter: 103 prints as 3c.
            col[1].sData = QString::number(no - 100) + QStringLiteral("c");
            col[2].sData = gfnsGetTelStr(tel);
            col[3].sData = gfnsGetTelShow(tel);
            col[4].sData = gfnsGetMessageName(arrival, 7);
        } else {
            col[1].sData = QString::number(no);
            col[2].sData = gfnsGetTelTypeName(tel.TelType);
            col[3].sData = gfnsGetTelStr(tel);
            col[4].sData = gfnsGetTelShow(tel);
        }
        col[5].sData = gfnsGetTalkGainName(tel);
        row(e);
    }
    e.psbPrintFooter(9);
    return true;
}

// --- holidays ------------------------------------------------------------------

bool pfnfPrintSyukujitu(Engine& e, bool fMessage)
{
    struct Holiday {
        int month, day;
        QString name;
        int syukujitu, monday;
    };
    std::vector<Holiday> rows;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday "
                                                           "FROM tblSyukujitu ORDER BY fldMonth ASC, fldDay ASC"));
        while (st.step())
            rows.push_back({st.columnInt(0), st.columnInt(1), st.columnText(2), st.columnInt(3), st.columnInt(4)});
    }
    // Asked before anything is drawn: a "no" leaves no sheet.
    if (rows.empty() && (!fMessage || gfniMsgBox(msgno::PrintWithoutEntries) != vbYes))
        return false;

    // 255 stands for "not used" and remains in force when the table has no settings row.
    int syukujitu = 255, monday = 255;
    std::size_t first = 0;
    // The settings share the table with the holidays, in a row whose day is 0. Only the first row
    // is tested, so the sort order must bring it to the front.
    if (!rows.empty() && rows[0].day == 0) {
        syukujitu = rows[0].syukujitu;
        monday = rows[0].monday;
        first = 1;
    } else if (!rows.empty()) {
        gsbErrorMsg(QStringLiteral("祝日登録がない！(pfnfPrintChartSyuku)"), false);
        first = 1;   // the first row was read as the settings row
    }
    // The limit keeps the unsigned subtraction from going below zero. A settings row and 16
    // holidays give 17 - 1 = 16, and an empty table gives 0.
    const int holidays = static_cast<int>(rows.size() - std::min(first, rows.size()));

    e.miFontSize = 9;
    // The frame grows with the holidays beyond its 25 lines.
    e.miTableRows = std::max(25, holidays) + 1;
    e.setColumns({QStringLiteral("003R No."), QStringLiteral("020R 日付"),
                  QStringLiteral("%1L 祝日名").arg(24, 3, 10, QChar(u'0'))});
    e.psbSetColumn(9);
    e.miPageCount = 1;
    e.miPageNo = 1;
    e.psbPrintHeader(20);
    e.psbShowPrintPage();

    e.setFont(10);
    e.miFontSize = 10;
    e.miX = e.miMarginLeft;
    const QString unused = QStringLiteral("使用しない"), used = QStringLiteral("使用する　");
    // Only 255 prints as not used; every other value, 0 included, prints as used.
    e.msText = QStringLiteral("祝日：") + (syukujitu == 255 ? unused : used);
    // The value returned by pfniPrintCaption moves miX on, so the second caption starts two
    // characters after the first.
    e.miX += e.pfniPrintCaption(true, 0) + 2 * e.mudtFont[10].iCharWidth;
    e.msText = QStringLiteral("振替休日：") + (monday == 255 ? unused : used);
    e.miX += e.pfniPrintCaption(true, 0);
    e.miY += 2 * e.mudtFont[10].iLineHeight;
    // The size must go back to 9 before the table, or row() would step by the line height of font
    // 10.
    e.miFontSize = 9;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);

    auto& col = e.mudtColumn;
    int i = 0;
    for (std::size_t r = first; r < rows.size(); ++r) {
        col[0].sData = QString::number(++i);
        col[1].sData = gfnsGetSyukujituStr(rows[r].month, rows[r].day);
        col[2].sData = rows[r].name;
        row(e);
    }
    while (i < 25) {
        clearCells(e);
        col[0].sData = QString::number(++i);
        row(e);
    }
    e.psbPrintFooter(9);
    return true;
}

// --- specific days -------------------------------------------------------------

bool pfnfPrintYear(Engine& e, int iYearFrom, int iYearTo, bool fMessage)
{
    struct Day {
        int year, month, day, pattern;
    };
    std::vector<Day> days;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear WHERE fldYear BETWEEN ?1 AND ?2 "
            "ORDER BY fldYear ASC, fldMonth ASC, fldDay ASC"));
        st.bindAll(iYearFrom, iYearTo);
        while (st.step())
            days.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2), st.columnInt(3)});
    }
    // n serves only for the page count. It is raised to 1 for an empty range, while the drawing
    // below still checks days.size() and so prints numbered lines without dates.
    int n = static_cast<int>(days.size());
    if (n == 0) {
        // With fMessage off the question is skipped and an empty range simply returns false.
        if (!fMessage || gfniMsgBox(msgno::PrintWithoutEntries) != vbYes)
            return false;
        n = 1;   // one page with the empty frame
    }
    constexpr int perPage = 50;
    e.miTableRows = perPage + 1;
    // Rounds up to whole pages: 120 days give (120 + 49) / 50 = 3.
    e.miPageCount = (n + perPage - 1) / perPage;
    e.miFontSize = 9;
    e.setColumns({QStringLiteral("004R "), QStringLiteral("035R 日付"), QStringLiteral("010C ｽｹｼﾞｭｰﾙ")});
    e.psbSetColumn(9);
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;
    auto& col = e.mudtColumn;
    e.runPages([&] {
        e.psbPrintHeader(18);
        e.psbShowPrintPage();
        e.miFontSize = 9;
        e.setFont(9);
        e.miX = e.miMarginLeft;
        e.psbPrintColumnTitle(9, true);
        int k = (e.miPageNo - 1) * perPage;
        for (int line = 0; line < perPage; ++line) {
            clearCells(e);
            // idx is the zero-based place in days, taken before k is raised to become the printed
            // number. Lines past the last day keep their number and stay blank otherwise.
            const int idx = k;
            col[0].sData = QString::number(++k);
            if (idx < static_cast<int>(days.size())) {
                const Day& d = days[idx];
                col[1].sData = gfnsFormatDate(QStringLiteral("%1/%2/%3").arg(d.year).arg(d.month).arg(d.day));
                col[2].sData = gfnsGetPatternShort(d.pattern, 0);
            }
            row(e);
        }
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
