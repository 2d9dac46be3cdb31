// The annual schedule: every day of a range of years with the pattern that
// runs on it, as calendars (six months a page, or twelve reduced, optionally
// in colour) or as day lists (four months a page).
#include "print/Reports.h"

#include "store/Schedule.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

namespace mk::print {

namespace {

// The schedule data stay open for the report and are let go on every path
// (a cancel or a failure included).
struct OpenSchedule {
    OpenSchedule() { gsbOpenScheduleData(true); }
    ~OpenSchedule() { gsbOpenScheduleData(false); }
};

// Year and month are padded with spaces to 4 and 2 places before widening, so captions of
// one-digit and two-digit months take the same number of characters.
QString monthCaption(int iYear, int iMonth)
{
    return toFullWidth(QStringLiteral("%1年 %2").arg(iYear, 4).arg(iMonth, 2)) + QStringLiteral("月");
}

// Colours hold red in the lowest byte and blue in the third.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;

// Draws one month with its top left corner at miX, miY. miX is unchanged at the end and miY stands
// below the six-week grid, where the caller places the note under the last month.
void psbPrintCalendarMonth(Engine& e, int iYear, int iMonth, bool fColor)
{
    const int S = e.miFontSize;
    const FontMetric& m = e.mudtFont[S];
    const FontMetric& m1 = e.mudtFont[S + 1];
    std::vector<std::uint8_t> codes;
    QStringList names;
    gsbGetScheduleData(iYear, iMonth, codes, names, true);
    const int D = static_cast<int>(codes.size()) - 1;   // indexed by day, 0 unused

    e.setFont(S + 1);
    e.printText(e.miX + m1.iHalfWidth, e.miY + m1.iTopPadding, monthCaption(iYear, iMonth));
    e.miY += m1.iLineHeight;
    e.setFont(S);
    const int x0 = e.miX;
    e.psbPrintColumnTitle(S, true);
    e.miX = x0;
    // Top of the first week; the rules are drawn in a second pass from here.
    const int w0 = e.miY;
    for (int d = 1; d <= D; ++d) {
        // 1 is Sunday and 7 Saturday, matching the column order, so a Wednesday is 4 and uses
        // column 3.
        const int w = weekdayNumber(QDate(iYear, iMonth, d));
        const std::uint8_t c = codes[d];
        const PrintColumn& col = e.mudtColumn[w - 1];
        if (fColor) {
            // Sunday is red, and so is a weekday whose code has the top bit set. Saturday stays
            // blue even with that bit; other days keep black.
            if (w == 1 || (w != 7 && (c & 0x80)))
                e.setForeColour(kRed);
            else if (w == 7)
                e.setForeColour(kBlue);
            const int L = e.miLineWidth;
            // The pattern's colour fills the lower of the cell's two lines. It is painted before
            // the texts so that they stay visible on it.
            e.fillBox(e.miX + col.iLeft, e.miY + m.iLineHeight - L, col.iWidth - 2 * m.iHalfWidth,
                      m.iLineHeight - 2 * L, gfnlGetPatternColor(c));
        }
        e.setFontFamily(QStringLiteral("Arial"), true);
        e.setFont(S + 1);
        e.printText(e.miX + col.iLeft, e.miY, QString::number(d));
        e.setFontFamily(kReportFont, false);
        // Back to black, so that neither the mark nor the next day inherits the colour.
        e.setForeColour(0);
        e.setFont(S - 1);
        const QString mark = gfnsGetPatternShort(c, 2);
        // Right-aligned by its measured width, which is why the smaller font is set before this.
        e.printText(e.miX + col.iRight - e.textWidth(mark), e.miY + m.iLineHeight + m.iTopPadding, mark);
        // A week is two lines high, and only a Saturday moves down. A month that starts on a
        // Wednesday just leaves the first three cells empty.
        if (w == 7)
            e.miY += 2 * m.iLineHeight;
    }
    e.miY = w0;
    // Six weeks are ruled whatever the month needs: 31 days starting on a Saturday reach into a
    // sixth. Every month thus ends at the same height.
    for (int week = 0; week < 6; ++week) {
        e.drawLine(e.miX, e.miY, e.miTableWidth, 0);
        e.miY += 2 * m.iLineHeight;
    }
}

void psbPrintScheduleMonth(Engine& e, int iYear, int iMonth)
{
    const int S = e.miFontSize;
    std::vector<std::uint8_t> codes;
    QStringList names;
    gsbGetScheduleData(iYear, iMonth, codes, names, true);
    const int D = static_cast<int>(codes.size()) - 1;   // indexed by day, 0 unused
    e.setFont(S + 2);
    e.printText(e.miX + e.mudtFont[S + 1].iHalfWidth, e.miY + e.mudtFont[S + 1].iTopPadding,
                monthCaption(iYear, iMonth));
    e.miY += e.mudtFont[S + 2].iLineHeight;
    e.setFont(S);
    const int x0 = e.miX;
    e.psbPrintColumnTitle(S, true);
    e.miX = x0;
    auto& col = e.mudtColumn;
    // One row more than the longest month. Row 32 is blank and supplies the rule below day 31,
    // since a row is ruled along its top.
    for (int d = 1; d <= 32; ++d) {
        for (PrintColumn& c : col)
            c.sData.clear();
        // Rows past the month's end stay empty but are still ruled: a 28-day February leaves 29 to
        // 32 blank.
        if (d <= D) {
            col[0].sData = QString::number(d);
            col[1].sData = weekdayName(weekdayNumber(QDate(iYear, iMonth, d)), true);
            col[2].sData = names.value(d);
            col[3].sData = gfnsGetPatternShort(codes[d], 2);
        }
        e.psbPrintRow(true);
        e.miY += e.mudtFont[S].iLineHeight;
    }
}

} // namespace

// iStyle 0 is six calendars a page, 1 twelve reduced ones, 2 the day lists and 3 the reduced
// calendars in colour.
bool pfnfPrintSchedule(Engine& e, int iFromYear, int iToYear, int iStyle)
{
    const bool form = iStyle == 2;
    const bool reduced = iStyle == 1 || iStyle == 3;
    if (form) {
        e.setColumns({QStringLiteral("002C 日"), QStringLiteral("004C 曜日"),
                      QStringLiteral("%1L 備考").arg(20, 3, 10, QChar(u'0')), QStringLiteral("007C ｽｹｼﾞｭｰﾙ")});
        // One heading line and 31 days.
        e.miTableRows = 32;
        e.miFontSize = 9;
    } else {
        e.setColumns({QStringLiteral("005L 日"), QStringLiteral("005L 月"), QStringLiteral("005L 火"), QStringLiteral("005L 水"),
                      QStringLiteral("005L 木"), QStringLiteral("005L 金"), QStringLiteral("005L 土")});
        // One heading line and six weeks of two lines each.
        e.miTableRows = 13;
        e.miFontSize = reduced ? 7 : 10;
    }
    e.psbSetColumn(e.miFontSize);
    const int S = e.miFontSize;
    // Distance between the left edges of neighbouring months: the table and a gap of four
    // characters. The vertical step adds two lines of the next larger font to the table's rows.
    const int hStep = e.mudtFont[S].iCharWidth * 4 + e.miTableWidth;
    const int vStep = e.mudtFont[S].iLineHeight * e.miTableRows + e.mudtFont[S + 1].iLineHeight * 2;
    const int M = form ? 4 : reduced ? 12 : 6;
    const int years = std::max(0, iToYear - iFromYear + 1);
    // M divides 12, so no page spans two years: two years of day lists make 2 * (12 / 4) = 6
    // pages. A reversed range counts as no years and ends the report below.
    e.miPageCount = years * (12 / M);
    if (e.miPageCount == 0)
        return false;
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;

    // Opened only once there is something to print, and held until runPages has returned or
    // thrown.
    const OpenSchedule open;
    e.runPages([&] {
        // For day lists page 5 starts at month 16, which gives month 16 % 12 + 1 = 5 of the second
        // year.
        const int first = (e.miPageNo - 1) * M;   // months from January of iFromYear
        // The month routines take their font from miFontSize, so each page sets it again.
        e.miFontSize = S;
        e.psbPrintHeader(19);
        const int R = e.miY;
        e.psbShowPrintPage();
        for (int i = 0; i < M; ++i) {
            const int month = (first + i) % 12 + 1;
            const int year = iFromYear + (first + i) / 12;
            const int k = month - 1;
            if (iStyle == 0) {
                // Three across and two down: September has k = 8, so it stands in the third column
                // of the upper row on the year's second page.
                e.miX = e.miMarginLeft + hStep * (k % 3);
                e.miY = R + vStep * ((k / 3) % 2);
                psbPrintCalendarMonth(e, year, month, false);
            } else if (reduced) {
                e.miX = e.miMarginLeft + hStep * (k % 4);
                e.miY = R + vStep * ((k / 4) % 3);
                psbPrintCalendarMonth(e, year, month, iStyle == 3);
            } else {
                e.miX = e.miMarginLeft + hStep * (k % 4);
                e.miY = R;
                psbPrintScheduleMonth(e, year, month);
            }
        }
        e.miX = e.miMarginLeft;
        if (form) {
            // The last month left miY below its blank row 32, so the note moves up one line into
            // that row.
            e.miY += e.mudtFont[S].iTopPadding - e.mudtFont[S].iLineHeight;
            e.setFont(9);
            e.miFontSize = 9;
            e.msText = QStringLiteral("※スケジュール欄が空白で表示されている日は、該当の曜日スケジュールが設定されています。");
        } else {
            e.miY += e.mudtFont[S].iTopPadding;
            e.setFont(S - 1);
            e.msText = QStringLiteral("※日付のみが表示されている日は、該当の曜日スケジュールが設定されています。");
        }
        e.pfniPrintCaption(false, 0);
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
