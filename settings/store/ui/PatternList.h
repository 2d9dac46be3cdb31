#pragma once
// The list of day patterns of the specific-day calendar, and the chart of a
// day pattern, both read from the working database (gdbData, open).
#include <QColor>

#include <cstdint>

class QTableWidget;

namespace mk {
class DayChartPicture;
// A colour written &HBBGGRR.
QColor vbColor(std::int32_t bgr);
} // namespace mk

// Fills the grid's rows with patterns 0 and 9-30: column 1 coloured by the
// pattern's state, column 2 its comment, column 3 its name (debug mode only).
void gsbReadPatternList(QTableWidget* sst, bool fSpecific);

// Draws day pattern iPatternNo (0-30) into the picture.
void gsbDrawDayStep(mk::DayChartPicture* pic, int iPatternNo);
