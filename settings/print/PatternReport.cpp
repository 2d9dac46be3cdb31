// The day pattern list "スケジュール一覧": two patterns a page, each with its
// 24-hour chart and its table of up to 15 intervals.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/MsgBox.h"
#include "store/Vocabulary.h"

namespace mk::print {

namespace {

struct PatternData {
    int no;
    QString name, comment;
};
// A mode holds from its time until the next step's time, or until 24:00 for the last one.
struct Step {
    int hour, minute, mode;
};

std::vector<Step> stepsOf(int iPatternNo)
{
    std::vector<Step> out;
    // Both the chart and the table close an interval when the next step arrives, so they depend on
    // this time order.
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                                       "WHERE fldPatternNo = ?1 ORDER BY fldHour ASC, fldMinute ASC"));
    st.bind(1, iPatternNo);
    while (st.step())
        out.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2)});
    return out;
}

// The chart of a pattern in the rectangle (twips), in the current font.
void psbDrawTimeChart(Engine& e, const std::vector<Step>& steps, int lLeft, int lTop, int lWidth, int lHeight)
{
    const int px = 15;   // one screen pixel
    const double th = e.textHeight(QStringLiteral("0"));
    const double tw = e.textWidth(QStringLiteral("00:00"));
    // R is the right edge of the bar. What remains beside it holds 100 twips of tick marks and the
    // hour labels.
    const double R = lLeft + lWidth - tw - 100;
    // Twips per minute. One text height is held back so that the labels at 0:00 and 24:00 fit
    // inside the rectangle. With a height of 3080 and text of 200, m is 2 and noon lies 100 + 1440
    // twips below lTop.
    const float m = static_cast<float>((lHeight - th) / 1440.0);
    auto y = [&](int t) { return static_cast<double>(roundEven(static_cast<float>(lTop + th / 2 + m * t))); };
    const double lx = lLeft + (R - lLeft) / 2 - e.textWidth(QStringLiteral("--")) / 2;
    e.setForeColour(0);
    int s = 0;
    // Until the first step the day runs in mode 0.
    QString label = gfnsGetStepModeName(0, false);
    auto band = [&](int from, int to) {
        const double y1 = y(from), y2 = y(to);
        e.drawBox(lLeft, y1, R - lLeft, y2 - y1);
        e.drawLine(lLeft, y1, R - lLeft, 0);
        // A first step at 00:00 closes an empty band from 0 to 0, which gets no label; otherwise
        // the mode 0 name would be printed over the first real band.
        if (!(from == 0 && to == 0))
            e.printText(lx, (y2 - y1) / 2 + y1 - th / 2, label);
    };
    for (const Step& st : steps) {
        const int t = st.hour * 60 + st.minute;
        // The band is drawn before label changes, because a step ends the mode before it. Steps at
        // 6:00 and 22:00 give bands 0 to 360, 360 to 1320 and, after the loop, 1320 to 1440.
        band(s, t);
        label = gfnsGetStepModeName(st.mode, false);
        s = t;
    }
    if (s != 1440)
        band(s, 1440);
    e.drawBox(lLeft, y(0), R - lLeft, lTop + lHeight - th / 2 - y(0));
    for (int h = 0; h <= 24; ++h) {
        // yh is the top of the label text, so the tick adds half a text height to meet the bar
        // where y() puts that hour.
        const double yh = static_cast<int>(lTop + m * 60 * h);
        e.drawLine(R + px, yh + th / 2, 100 - px, 0);
        if (h % 2 == 0)
            e.printText(R + 100 + px, yh, QStringLiteral("%1:00").arg(h, 2, 10, QChar(u'0')));
    }
}

void psbPrintPatternData(Engine& e, const PatternData& p)
{
    const FontMetric& m11 = e.mudtFont[11];
    const FontMetric& m9 = e.mudtFont[9];
    e.miFontSize = 11;
    e.setFont(11);
    e.miX = e.miMarginLeft;
    e.msText = gfnsGetPatternName(p.no);
    e.miX += e.pfniPrintCaption(false, 0);
    // Patterns numbered below 9 print their name without a comment.
    if (p.no >= 9) {
        e.miX += 3 * m11.iCharWidth;
        QString comment = p.comment;
        while (comment.endsWith(u' '))
            comment.chop(1);
        e.msText = QStringLiteral("コメント：") + comment;
        e.miX += e.pfniPrintCaption(true, 31 * m11.iCharWidth);
    }
    e.miY += m11.iLineHeight;
    e.miFontSize = 9;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.miY += m9.iLineHeight / 2;
    const int top = e.miY;
    const int w = 20 * m9.iCharWidth, h = 24 * m9.iLineHeight;
    const std::vector<Step> steps = stepsOf(p.no);
    psbDrawTimeChart(e, steps, e.miMarginLeft, top, w, h);

    const int tableLeft = e.miMarginLeft + w + 10 * m9.iCharWidth;
    e.miX = tableLeft;
    // The column title and 15 interval rows.
    e.miTableRows = 16;
    e.psbPrintColumnTitle(9, true);
    auto& col = e.mudtColumn;
    int r = 0, sh = 0, sm = 0, mode = 0;
    // Prints the interval from sh:sm to the given end in the current mode. It must run before
    // those variables move on to the next step.
    auto printRow = [&](int endH, int endM) {
        ++r;
        e.miX = tableLeft;
        col[0].sData = QString::number(r);
        col[1].sData = gfnsFormatTime(sh, sm);
        col[2].sData = gfnsFormatTime(endH, endM);
        col[3].sData = gfnsGetStepModeName(mode, true);
        e.psbPrintRow(true);
        e.miY += m9.iLineHeight;
    };
    for (const Step& st : steps) {
        // A step at 00:00 prints nothing and only replaces the starting mode 0. Steps at 0:00 and
        // 6:00 give the rows 0:00 to 6:00 and 6:00 to 24:00.
        if (st.hour != 0 || st.minute != 0) {
            printRow(st.hour, st.minute);
            sh = st.hour;
            sm = st.minute;
        }
        mode = st.mode;
    }
    // A last step at 24:00 has already closed the day.
    if (sh != 24)
        printRow(24, 0);
    // Unused rows still show their number, so a table with few intervals is filled up to 15 rows.
    while (r < 15) {
        ++r;
        e.miX = tableLeft;
        for (PrintColumn& c : col)
            c.sData.clear();
        col[0].sData = QString::number(r);
        e.psbPrintRow(true);
        e.miY += m9.iLineHeight;
    }
    // The position goes to the chart's lower edge whatever the table did, so the next pattern's
    // place does not depend on the number of rows.
    e.miY = top + h;
}

} // namespace

bool pfnfPrintPattern(Engine& e, int iFrom, int iTo, bool fMessage)
{
    std::vector<PatternData> patterns;
    bool firstStep = false;
    {
        QString sql = QStringLiteral("SELECT fldNo, fldName, fldComment, fldStep FROM tblDayPattern "
                                     "WHERE fldNo BETWEEN ?1 AND ?2");
        // A range passes over patterns whose fldStep is 0. A single pattern is kept, so that the
        // user can be asked about it below.
        if (iFrom != iTo)
            sql += QStringLiteral(" AND fldStep <> 0");
        sql::Statement st = gdbData.prepare(sql + QStringLiteral(" ORDER BY fldNo ASC"));
        st.bindAll(iFrom, iTo);
        while (st.step()) {
            if (patterns.empty())
                firstStep = st.columnBool(3);
            patterns.push_back({st.columnInt(0), st.columnText(1), st.columnText(2)});
        }
    }
    const int n = static_cast<int>(patterns.size());
    // Two to a page, rounded up: five patterns take three pages.
    e.miPageCount = (n + 1) / 2;
    if (e.miPageCount == 0) {
        if (fMessage)
            gfniMsgBox(msgno::NothingToPrint);
        return false;
    }
    // The question comes up only for a single pattern without steps, and any answer but yes ends
    // the run before a page is begun.
    if (iFrom == iTo && !firstStep && gfniMsgBox(msgno::PrintWithoutEntries) != vbYes)
        return false;
    e.miFontSize = 9;
    e.miTableRows = 16;
    e.setColumns({QStringLiteral("004R 登録"), QStringLiteral("008C 開始時刻"), QStringLiteral("008C 終了時刻"),
                  QStringLiteral("020L 応答モード")});
    e.psbSetColumn(9);
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;
    e.runPages([&] {
        e.psbPrintHeader(15);
        const int first = (e.miPageNo - 1) * 2;
        // Page 2 prints patterns[2] and patterns[3]. The bound n lets the last page hold just one
        // when the count is odd.
        for (int i = first; i < std::min(first + 2, n); ++i) {
            e.psbShowPrintPage();
            psbPrintPatternData(e, patterns[i]);
            if (i == first)
                e.miY += 3 * e.mudtFont[9].iLineHeight;
        }
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
