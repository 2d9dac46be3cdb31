#pragma once
// Rendering a settings set's lists to PDF without a display or a printer:
// the command-line renderer's core, also used by the tests and benchmarks.
#include "print/PrintRun.h"

#include <QString>
#include <QStringList>

namespace mk::print {

struct RenderRequest {
    QString input;    // project file (.mkp) or working database
    QString prefix;   // documents go to <prefix>-NN.pdf
    QString master;   // Master.dat; default: the installation's
    RunChoices choices;
    int paperCode = 9;
    int paperWidth = 210, paperHeight = 297;   // mm, for paper code 256
    bool service = false;
    bool debug = false;
};

// Copies the input into a scratch data folder (the input is never changed),
// checks it like an opened project file, and runs the print mode. Returns
// the PDF files written; *error names why nothing could be rendered. Boxes
// the run shows go to the installed UiPort.
QStringList renderToPdf(const RenderRequest& req, QString* error);

// Renders the open working database (gdbData) to PDF with the given file
// name in the header. For a caller that already has the set open.
QStringList renderOpenSet(const RenderRequest& req, const QString& fileName, QString* error);

} // namespace mk::print
