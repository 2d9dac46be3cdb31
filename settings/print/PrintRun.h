#pragma once
// The print run: one report (or the batch of every list) of a print mode on
// a sink, with the page setup before it and the end of the document after
// it. Cancel and failures end the run in order: the document is thrown
// away and the caller learns how it ended. Only a print mode no screen can
// ask for is fatal (a programming error).
#include "print/PrintEngine.h"

#include <QStringList>

#include <cstdint>
#include <functional>

namespace mk::print {

// What the print dialog's controls hold when a run starts.
struct RunChoices {
    std::int16_t printMode = 0;
    int printNo = 0;
    bool firstObject = true;    // optObject(0): the one item (or the calendar)
    bool thisYearOnly = true;   // optMode(0): this year; else yearFrom..yearTo
    int yearFrom = 0;
    int yearTo = 0;
    QString orientation = kPortrait;
    PrintMargin margin{25, 15, 15, 15};
    int lineWidth = 4;
    bool marginFrame = false;
    // The answer to "カラーにしますか？" for the reduced calendar; 0 asks.
    int colourAnswer = 0;
    // The margin and line-width entries as typed (the test page shows them).
    QStringList entryTexts;   // left, top, right, bottom, line width
};

enum class RunEnd {
    Printed,     // something was printed (or the preview page drawn)
    Nothing,     // the report had nothing to print
    Cancelled,   // 中止, or mode 16: the document is gone, no message
    Failed,      // a printer or data failure: the document is gone, a box was shown
};

// The run (msbPrint without its dialog). iPage: the page the preview
// shows; ignored on a printer. A cancel the engine holds when the run
// starts stops it at the first page; the caller clears a leftover one.
RunEnd runPrint(Engine& e, PageSink& sink, const RunChoices& c, int iPage, bool fPreview);

// The reports of one print mode. Exposed for the command-line renderer and
// the tests; runPrint wraps it with the page setup and the failure rules.
// Returns whether something was printed.
bool dispatchReports(Engine& e, PageSink& sink, const RunChoices& c, int iPage, bool fPreview);

// Current year (from the program's clock).
int currentYear();

} // namespace mk::print
