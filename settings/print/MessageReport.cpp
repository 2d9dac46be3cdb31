// The message list: one section of channels a page, each channel with its
// use mark, number, name and its comment wrapped over its reserved lines.
#include "print/Reports.h"

#include "store/Database.h"
#include "print/PrintTitles.h"
#include "store/ShiftJis.h"
#include "store/Vocabulary.h"

namespace mk::print {

namespace {

// Channels from and to are both inclusive. titleNo serves twice: it picks the heading text and is
// what sectionsOf matches a kind against.
struct MessageSection {
    int from, to, titleNo;
};
// Channels between the ranges, such as 16 to 19, 30 and 70, belong to no section and so reach no
// page.
constexpr MessageSection kSections[] = {
    {1, 10, 1}, {11, 15, 3}, {20, 29, 4}, {31, 40, 4}, {41, 50, 4}, {51, 60, 4}, {61, 69, 7}, {71, 79, 8}, {81, 89, 9},
};

// The sections a kind prints, in page order.
std::vector<MessageSection> sectionsOf(int iKind)
{
    std::vector<MessageSection> out;
    for (const MessageSection& s : kSections) {
        // Kind 0 takes every section. Kinds 1 and 2 share channels 1 to 10, and 4, 5 and 6 each
        // give all four sections titled 4. A kind that matches nothing leaves the list empty.
        bool in = iKind == 0;
        switch (s.titleNo) {
        case 1: in = in || iKind == 1 || iKind == 2; break;
        case 4: in = in || iKind == 4 || iKind == 5 || iKind == 6; break;
        default: in = in || iKind == s.titleNo; break;
        }
        if (in)
            out.push_back(s);
    }
    return out;
}

void psbPrintMessageCh(Engine& e, int iChFrom, int iChTo, const QString& sSection)
{
    const FontMetric& m8 = e.mudtFont[8];
    const int c = (e.mudtColumn[3].iWidth - 2 * m8.iHalfWidth) / m8.iCharWidth;
    struct Row {
        int ch;
        QString name, comment;
        bool mark;
    };
    std::vector<Row> rows;
    {
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldCh, fldName, fldComment, fldUse, fldNecessary FROM tblMessage WHERE fldCh BETWEEN ?1 AND ?2 "
            "ORDER BY fldCh ASC"));
        st.bindAll(iChFrom, iChTo);
        // The mark needs both flags: a channel in use but not necessary prints unmarked.
        while (st.step())
            rows.push_back({st.columnInt(0), st.columnText(1), st.columnText(2), st.columnBool(3) && st.columnBool(4)});
    }
    // This must agree with the wrapping loop below, and c must be above zero. With c = 130 it
    // gives 500 / 130 + 1 = 4, and the loop runs for g = 1, 131, 261 and 391.
    const int linesPerChannel = 500 / c + 1;
    e.miTableRows = static_cast<int>(rows.size()) * linesPerChannel + 1;

    e.setFont(11);
    e.printText(e.miMarginLeft, e.miY, sSection);
    e.miY += e.mudtFont[11].iLineHeight - e.mudtFont[11].iTopPadding;
    e.miFontSize = 8;
    e.setFont(8);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(8, false);
    e.miX = e.miMarginLeft;

    auto& col = e.mudtColumn;
    for (const Row& r : rows) {
        col[0].sData = gfnsGetMark(r.mark);
        col[1].sData = QStringLiteral("%1").arg(r.ch, 2);
        col[2].sData = r.name;
        QString text = r.comment;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        int bottom = e.miY;
        // The line count depends on c and not on the comment's length, so a short or empty comment
        // still takes its full block.
        for (int g = 1; g <= 500; g += c) {
            const QString line = gfnsLeftB(text, c);
            col[3].sData = line;
            e.psbPrintRow(g == 1);
            e.miY += m8.iLineHeight - m8.iTopPadding;
            // bottom grows by half a top padding more per line than miY. With a padding of 4 and
            // four lines, the next channel starts 8 units lower than the rows alone would put it.
            bottom += m8.iLineHeight - m8.iTopPadding / 2;
            col[0].sData.clear();
            col[1].sData.clear();
            col[2].sData.clear();
            // The cut follows the length of the piece just printed, not c, so no character is lost
            // or repeated if the piece is shorter than c.
            text = text.mid(line.size());
        }
        e.miY = bottom;
    }
}

} // namespace

bool pfnfPrintMessage(Engine& e, int iKind)
{
    e.miFontSize = 8;
    e.setColumns({QStringLiteral("004C 使用"), QStringLiteral("004C ch"), QStringLiteral("023L メッセージ名"),
                  QStringLiteral("130L メッセージ内容")});
    e.psbSetColumn(8);
    const std::vector<MessageSection> sections = sectionsOf(iKind);
    e.miPageCount = static_cast<int>(sections.size());
    if (sections.empty())
        return false;
    // The page callback indexes sections with miPageNo - 1, so a preview page outside the list
    // goes back to the first.
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;
    e.runPages([&] {
        const MessageSection& s = sections[e.miPageNo - 1];
        e.psbPrintHeader(26);
        e.psbShowPrintPage();
        psbPrintMessageCh(e, s.from, s.to, pfnvGetListTitle(26, s.titleNo));
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
