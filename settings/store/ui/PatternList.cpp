/*
 * Fills the pattern grid and hands one pattern's steps to the chart picture, reading both through
 * gdbData on each call. The grid is first reset to grey cells, then the rows read are written over
 * it.
 */
#include "store/ui/PatternList.h"

#include "store/Database.h"
#include "store/ui/DayChartPicture.h"
#include "store/DayPatternList.h"
#include "store/Globals.h"

#include <QTableWidget>

namespace mk {

// Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0).
QColor vbColor(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

} // namespace mk

void gsbReadPatternList(QTableWidget* sst, bool)
{
    sst->setUpdatesEnabled(false);
    sst->hide();
    const QColor grey = mk::vbColor(mk::kPatternListBack);
    auto cell = [sst](int r, int c) {
        QTableWidgetItem* it = sst->item(r, c);
        if (!it) {
            it = new QTableWidgetItem;
            sst->setItem(r, c, it);
        }
        return it;
    };
    for (int r = 0; r < sst->rowCount(); ++r)
        for (int c = 0; c < sst->columnCount(); ++c) {
            cell(r, c)->setBackground(grey);
            // Column 0 keeps its text; only its background is reset.
            if (c >= 1)
                cell(r, c)->setText(QString());
        }
    if (sst->columnCount() > 2)
        sst->setColumnHidden(2, !gfDebug);

    const std::vector<mk::PatternListRow> rows = mk::readPatternList(gdbData);
    // The shorter side sets the count, so grid rows beyond the data stay grey and blank.
    const int n = std::min<int>(sst->rowCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < n; ++r) {
        const mk::PatternListRow& p = rows[r];
        // A row numbered 0 gets no comment or name but still takes its state colour below.
        if (p.no != 0) {
            if (sst->columnCount() > 1)
                cell(r, 1)->setText(p.comment);
            if (sst->columnCount() > 2)
                cell(r, 2)->setText(p.name);
        }
        cell(r, 0)->setBackground(mk::vbColor(mk::patternCellColour(p)));
    }
    sst->show();
    sst->setUpdatesEnabled(true);
}

void gsbDrawDayStep(mk::DayChartPicture* pic, int iPatternNo)
{
    pic->setSteps(mk::readDaySteps(gdbData, iPatternNo));
}
