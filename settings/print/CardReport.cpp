// The card information list: what the card screen last read from a card,
// the information items on page 1 and the recorded length of every message
// channel on page 2.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Vocabulary.h"
#include "store/WidthConvert.h"

namespace mk::print {

namespace {

// Prints the card list as two pages drawn from tblCard, which is looked for first in the temporary
// schema and then without a schema name. pfnfPrintCard gives up when the table is absent.
// Otherwise it hands runPages a callback that sets up the columns for the current page and then
// calls printInformation or printChannels. Both helpers load their rows before drawing, because
// the engine's row count has to be set before the column title. They share the engine's position
// (miX, miY) and column cells, so the columns must be in place before either runs.
bool cardTableExists()
{
    // The card screen keeps it in the connection's temporary schema.
    return gdbData.tableExists(QStringLiteral("tblCard"), QStringLiteral("temp"))
        || gdbData.tableExists(QStringLiteral("tblCard"));
}

void printInformation(Engine& e)
{
    struct Row {
        QString kind, item, data;
    };
    std::vector<Row> rows;
    {
        // Rows of type 4 are left out here because printChannels prints them on the other page.
        // NOT applies to the whole comparison, so a row with a NULL type is dropped as well.
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldKind, fldItem, fldData FROM tblCard WHERE NOT fldType = 4 ORDER BY fldType ASC, fldNo ASC"));
        while (st.step())
            rows.push_back({st.columnText(0), st.columnText(1), st.columnText(2)});
    }
    // The extra row is the column title: 10 items make a table of 11 rows.
    e.miTableRows = static_cast<int>(rows.size()) + 1;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);
    auto& col = e.mudtColumn;
    for (const Row& r : rows) {
        e.miX = e.miMarginLeft;
        col[0].sData = r.kind;
        col[1].sData = r.item;
        col[2].sData = r.data;
        if (!r.kind.isEmpty()) {
            e.psbPrintRow(true);
        } else {
            // The group cell spans the rows that continue it.
            e.psbPrintRow(false);
            // The line starts after the first column and is shortened by that column's width, so
            // it still ends at the table's right edge. It is drawn before miY moves on and so lies
            // at the top of this row.
            e.drawLine(e.miX + col[0].iWidth, e.miY, e.miTableWidth - col[0].iWidth, 0);
        }
        e.miY += e.mudtFont[9].iLineHeight;
    }
}

// Draws two tables side by side, message types 1-6 on the left and 7-10 on the right, both
// starting at the height where the header left miY.
void printChannels(Engine& e)
{
    const int top = e.miY;
    const int lh = e.mudtFont[9].iLineHeight;
    int left = e.miMarginLeft;
    const std::vector<int> kinds[2] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10}};
    for (int pass = 0; pass < 2; ++pass) {
        struct Row {
            int ch;
            QString name, mark, data;
        };
        std::vector<Row> rows;
        {
            QStringList in;
            for (int k : kinds[pass])
                in << QString::number(k);   // our own constants
            // Type 4 card rows carry the channel number plus 100, so fldNo 105 belongs to channel
            // 5. The inner join leaves out channels that have no card row.
            sql::Statement st = gdbData.prepare(
                QStringLiteral("SELECT tblMessage.fldCh, tblMessage.fldName, tblCard.fldItem, tblCard.fldData "
                               "FROM tblMessage INNER JOIN tblCard ON tblMessage.fldCh = tblCard.fldNo - 100 "
                               "WHERE tblMessage.fldType IN (%1) AND tblCard.fldType = 4 ORDER BY tblMessage.fldCh ASC")
                    .arg(in.join(u',')));
            while (st.step())
                rows.push_back({st.columnInt(0), st.columnText(1), st.columnText(2), st.columnText(3)});
        }
        e.miTableRows = static_cast<int>(rows.size()) + 1;
        e.setFont(9);
        e.miY = top;
        e.miX = left;
        e.psbPrintColumnTitle(9, true);
        auto& col = e.mudtColumn;
        for (const Row& r : rows) {
            e.miX = left;
            col[0].sData = QString::number(r.ch);
            col[1].sData = r.name;
            col[2].sData = r.mark;
            col[3].sData = gfnsFormatMsec(static_cast<std::int32_t>(leadingNumber(r.data)), gfDebug);
            e.psbPrintRow(true);
            e.miY += lh;
        }
        // The second table begins five character widths past the right edge of the first.
        left = e.miMarginLeft + e.miTableWidth + 5 * e.mudtFont[9].iCharWidth;
    }
}

} // namespace

bool pfnfPrintCard(Engine& e, bool fMessage)
{
    // Without the card screen there is no card table: nothing to print.
    if (!cardTableExists()) {
        if (fMessage)
            gfniMsgBox(msgno::NothingToPrint);
        return false;
    }
    e.miPageCount = 2;
    // A preview can arrive with a page number outside this two-page report, so it is put back to
    // the first page.
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > 2))
        e.miPageNo = 1;
    e.runPages([&] {
        e.psbPrintHeader(27);
        e.psbShowPrintPage();
        e.miFontSize = 9;
        if (e.miPageNo == 1) {
            e.setColumns({QStringLiteral("016L データ"), QStringLiteral("025L 項目"), QStringLiteral("025C 内容")});
            e.psbSetColumn(9);
            printInformation(e);
        } else {
            e.setColumns({QStringLiteral("004C ch"), QStringLiteral("022L メッセージ名"), QStringLiteral("004C 使用"),
                          QStringLiteral("012C 録音時間")});
            e.psbSetColumn(9);
            printChannels(e);
        }
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
