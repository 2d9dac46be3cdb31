// The settings list "設定一覧": the line settings as a matrix of the three
// lines, the operating settings of the answer modes as lists. When the
// sections are taller than the page, the list goes on on a new page under
// the same header, with the section's title and headings repeated.
#include "print/Reports.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "print/PrintTitles.h"
#include "store/SettingData.h"
#include "store/Vocabulary.h"

namespace mk::print {

namespace {

const QStringList kLineSpecs{QStringLiteral("004R 番号"), QStringLiteral("025L 項目"),
                             QStringLiteral("020C 応答回線１"), QStringLiteral("020C 応答回線２"),
                             QStringLiteral("020C 転送回線")};
const QStringList kModeSpecs{QStringLiteral("004R 番号"), QStringLiteral("025L 種類"), QStringLiteral("025L 項目"),
                             QStringLiteral("025C 登録内容")};

// The value column of a line-settings row: 1, 4, 7 … answer line 1;
// 2, 5, 8 … answer line 2; 3, 6, 9 … the transfer line.
int lineColumn(const SetData& d) { return 2 + ((d.SetNo + 2) % 3); }

// One printed line of a section: a row of an operating list, or the rows of
// one line parameter (answer line 1, answer line 2, transfer line).
using Line = std::vector<SetData>;

struct Section {
    int setType = 0;
    QString title;
    bool gapBefore = false;
    std::vector<Line> lines;
};

// A piece of a section on one page.
struct Chunk {
    const Section* section;
    int first, count;
    bool gapBefore;
};

std::vector<Line> readLines(int iSetType, bool fServiceItems)
{
    const QString where = fServiceItems ? QStringLiteral(" AND fldOrder > 0")
                                        : QStringLiteral(" AND fldOrder BETWEEN 1 AND 100");
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT * FROM tblSetting WHERE fldSetType = ?1") + where
                                        + QStringLiteral(" ORDER BY fldOrder ASC, fldSetNo ASC"));
    st.bind(1, iSetType);
    std::vector<Line> lines;
    Line open;
    while (st.step()) {
        const SetData d = setDataFromRow(st);
        open.push_back(d);
        // Only the transfer line's row closes a line of the matrix.
        if (iSetType != 1 || lineColumn(d) == 4) {
            lines.push_back(std::move(open));
            open.clear();
        }
    }
    if (!open.empty())
        lines.push_back(std::move(open));
    return lines;
}

void drawLine(Engine& e, int iSetType, const Line& line)
{
    auto& col = e.mudtColumn;
    const int lh = e.mudtFont[9].iLineHeight;
    for (const SetData& d : line) {
        e.miX = e.miMarginLeft;
        if (iSetType == 1) {
            const bool named = !d.Kind.isEmpty();
            col[0].sData = named ? QString::number(d.Order) : QString();
            col[1].sData = named ? d.Kind : QString();
            col[2].sData.clear();
            col[3].sData.clear();
            col[4].sData.clear();
            const int c = lineColumn(d);
            if (!d.Item.isEmpty() || d.SetNo == 2)
                col[c].sData = gfnvGetShowValue(d);
            // The rows of one parameter print on one line (text is
            // transparent); the transfer line's row rules it and moves on.
            e.psbPrintRow(c == 4);
            if (c == 4)
                e.miY += lh;
        } else {
            col[0].sData = QString::number(d.Order);
            col[1].sData = d.Kind;
            col[2].sData = d.Item;
            col[3].sData = gfnvGetShowValue(d);
            if (!d.Kind.isEmpty()) {
                e.psbPrintRow(true);
            } else {
                // A row without a kind continues the kind above: no rule
                // over the kind column.
                e.psbPrintRow(false);
                e.drawLine(e.miX, e.miY, col[0].iWidth, 0);
                const int skip = col[0].iWidth + col[1].iWidth;
                e.drawLine(e.miX + skip, e.miY, e.miTableWidth - skip, 0);
            }
            e.miY += lh;
        }
    }
}

void drawChunk(Engine& e, const Chunk& c)
{
    const Section& s = *c.section;
    e.miFontSize = 9;
    e.setColumns(s.setType == 1 ? kLineSpecs : kModeSpecs);
    e.psbSetColumn(9);
    if (c.gapBefore)
        e.miY += e.mudtFont[9].iLineHeight / 2;
    e.miTableRows = c.count + 1;
    const FontMetric& m11 = e.mudtFont[11];
    e.miFontSize = 11;
    e.setFont(11);
    e.printText(e.miMarginLeft, e.miY, s.title);
    e.miY += m11.iLineHeight - m11.iTopPadding;
    e.miFontSize = 9;
    e.setFont(9);
    e.miX = e.miMarginLeft;
    e.psbPrintColumnTitle(9, true);
    for (int i = c.first; i < c.first + c.count; ++i)
        drawLine(e, s.setType, s.lines[i]);
}

// Splits the sections into pages: a line that would reach into the
// footer's line goes to the next page.
std::vector<std::vector<Chunk>> paginate(const Engine& e, const std::vector<Section>& sections)
{
    const int lh9 = e.mudtFont[9].iLineHeight;
    const int head = e.mudtFont[11].iLineHeight - e.mudtFont[11].iTopPadding + lh9;
    const int top = e.miMarginTop + 2 * lh9;
    const int bottom = e.miBottomLimit - lh9;
    std::vector<std::vector<Chunk>> pages(1);
    int y = top;
    for (const Section& s : sections) {
        int i = 0;
        bool gap = s.gapBefore;
        // A section that fits on a page of its own is not split.
        const int whole = head + lh9 * static_cast<int>(s.lines.size());
        if (y > top && y + (gap ? lh9 / 2 : 0) + whole > bottom && top + whole <= bottom) {
            pages.emplace_back();
            y = top;
            gap = false;
        }
        do {
            const int gapHeight = gap ? lh9 / 2 : 0;
            // A section starts where its title, headings and first line fit.
            const int firstLine = s.lines.empty() ? 0 : lh9;
            if (y + gapHeight + head + firstLine > bottom && y > top) {
                pages.emplace_back();
                y = top;
                gap = false;
            }
            y += (gap ? lh9 / 2 : 0) + head;
            Chunk c{&s, i, 0, gap};
            while (i < static_cast<int>(s.lines.size()) && (c.count == 0 || y + lh9 <= bottom)) {
                y += lh9;
                ++c.count;
                ++i;
            }
            pages.back().push_back(c);
            gap = false;
            if (i < static_cast<int>(s.lines.size())) {
                pages.emplace_back();
                y = top;
            }
        } while (i < static_cast<int>(s.lines.size()));
    }
    return pages;
}

} // namespace

bool pfnfPrintSetting(Engine& e, int iPrintMode, bool fServiceItems)
{
    std::vector<Section> sections;
    auto add = [&](int type, bool gap) {
        Section s;
        s.setType = type;
        s.title = pfnvGetListTitle(static_cast<std::int16_t>(type + 2), 0);
        s.gapBefore = gap;
        s.lines = readLines(type, fServiceItems);
        sections.push_back(std::move(s));
    };
    if (iPrintMode == 0 || iPrintMode == 3)
        add(1, false);
    if (iPrintMode == 0) {
        for (int type = 2; type <= 4; ++type)
            add(type, true);
        if (gfService)
            add(5, true);
    } else if (iPrintMode >= 4 && iPrintMode <= 7) {
        add(iPrintMode - 2, false);
    }

    const std::vector<std::vector<Chunk>> pages = paginate(e, sections);
    e.miPageCount = static_cast<int>(pages.size());
    if (e.mfPreview && (e.miPageNo < 1 || e.miPageNo > e.miPageCount))
        e.miPageNo = 1;
    e.runPages([&] {
        e.psbPrintHeader(2);
        e.psbShowPrintPage();
        for (const Chunk& c : pages[e.miPageNo - 1])
            drawChunk(e, c);
        e.psbPrintFooter(9);
    });
    return true;
}

} // namespace mk::print
