// A process that draws a document for a printer and stays in the middle of
// it, ended as the program ends on a signal: the job-file tests start it,
// signal it and look at what it left in its temporary folder.
#include "common/TerminationSignals.h"
#include "print/PageSinks.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

// Nothing is ever submitted: the document stays open.
class NoQueue : public mk::print::PrintQueue {
public:
    QString submit(const mk::print::PrintJob&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    mk::catchTerminationSignals();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the program's end on a signal does.
    QObject context;
    mk::onTerminationSignal(&context, [] {
        mk::print::removeOpenJobFiles();
        std::fflush(nullptr);
        std::_Exit(0);
    });
    NoQueue queue;
    QString why;
    const auto printers = mk::print::SystemPrinters::load(&why, &queue);
    if (!printers) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    auto sink = printers->sinkForName(QStringLiteral("MK586ENL stand-in"));
    sink->setupPaper(9, 11906, 16838, 1);
    QPainter painter(sink->beginDocument());
    painter.drawText(100, 100, QStringLiteral("1 ページ"));
    sink->newPage();
    painter.drawText(100, 100, QStringLiteral("2 ページ"));
    std::printf("drawing\n");
    std::fflush(stdout);
    // Between two pages the run lets window events run: the signal comes here.
    for (;;)
        app.processEvents(QEventLoop::WaitForMoreEvents);
}
