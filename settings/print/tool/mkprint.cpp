// Renders the reports of a settings set to PDF, without a printer: for
// tests and for support.
//
//   mkprint [options] <project.mkp | working database> <output prefix>
//
// Each document of the run becomes <prefix>-NN.pdf (NN from 01). The input
// is never changed: it is copied into a scratch data folder first.
#include "print/PageSinks.h"
#include "print/PrintRun.h"
#include "print/PrintTitles.h"
#include "print/RenderInput.h"

#include "store/Globals.h"
#include "store/UiPort.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

// The print modes that render a list, as --help and a wrong --mode name them.
const char* const kModes = "0 test page, 1 all lists, 3-7 settings, 12-14 transfer groups, "
                           "17-27 the other lists, 119 reduced calendar";

// Exit status when the lists hold nothing to print (1: an error, 2: a usage error).
constexpr int kNothingToPrint = 3;

// The dialog's ranges of the margins (mm) and the line width (pixels).
constexpr int kMarginMin = 1, kMarginMax = 30, kLineMin = 1, kLineMax = 5;

// A whole number within min..max.
bool inRange(const QString& text, int min, int max, int* value)
{
    // The value is written even when the check fails: toInt stores 0 for an empty or non-numeric
    // text. A caller must therefore look at the result before using it.
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok && *value >= min && *value <= max;
}

// Accepts just the numbers that kModes names, so the two have to be changed together. Mode 7
// passes, while 2, 8 and 28 are refused.
bool isRenderedMode(int mode)
{
    return mode == 0 || mode == 1 || (mode >= 3 && mode <= 7) || (mode >= 12 && mode <= 14)
           || (mode >= 17 && mode <= 27) || mode == 119;
}

} // namespace

// Mode, years, margins and line width are checked before renderToPdf is called, so for these a
// status of 2 means that nothing was rendered.
int main(int argc, char** argv)
{
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable has to
    // be set before that. Offscreen lets the tool run on a machine without a display; a platform
    // the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser p;
    // The statuses named in this text are the ones main returns below; a new one has to be added
    // in both places.
    p.setApplicationDescription(QStringLiteral("Renders the printed lists of a settings set to PDF.\n"
                                               "Exit status: 0 lists written, 1 error, 2 usage error, "
                                               "3 nothing to print."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("mode"), QStringLiteral("Print mode: %1.").arg(QString::fromUtf8(kModes)), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("no"), QStringLiteral("The number that comes with the mode (group, pattern, kind)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("all"), QStringLiteral("The second target option (all items, or the schedule form).")},
        {QStringLiteral("years"), QStringLiteral("Year range of the schedule lists."), QStringLiteral("from-to")},
        {QStringLiteral("margins"), QStringLiteral("Margins in mm, each 1-30."), QStringLiteral("left,top,right,bottom"),
         QStringLiteral("25,15,15,15")},
        {QStringLiteral("line"), QStringLiteral("Line width in pixels (1-5)."), QStringLiteral("n"), QStringLiteral("4")},
        {QStringLiteral("paper"), QStringLiteral("Paper code (9 A4, 11 A5, 12 B4, 13 B5) or WxH in mm."),
         QStringLiteral("code"), QStringLiteral("9")},
        {QStringLiteral("landscape"), QStringLiteral("Landscape (modes 19 and 26 are always landscape).")},
        {QStringLiteral("colour"), QStringLiteral("The reduced calendar (mode 119) in colour.")},
        {QStringLiteral("service"), QStringLiteral("Service mode: service items and the installation test.")},
        {QStringLiteral("debug"), QStringLiteral("Debug mode (the batch adds the installation test lists).")},
        {QStringLiteral("master"), QStringLiteral("Master.dat to bring the input up to date with."),
         QStringLiteral("file")},
    });
    p.addPositionalArgument(QStringLiteral("input"), QStringLiteral("Project file (.mkp) or working database."));
    p.addPositionalArgument(QStringLiteral("prefix"), QStringLiteral("Output prefix of the PDF files."));
    // For --help and for an unknown option process() ends the program itself, and nothing below
    // runs.
    p.process(app);
    const QStringList pos = p.positionalArguments();
    // One argument too many is refused as well as one too few, so a path with an unquoted space
    // does not write to an unexpected prefix.
    if (pos.size() != 2) {
        std::fputs("usage: mkprint [options] <input> <output prefix>  (--help for the options)\n", stderr);
        return 2;
    }

    mk::print::RenderRequest req;
    req.input = pos.at(0);
    req.prefix = pos.at(1);
    req.master = p.value(QStringLiteral("master"));
    bool modeOk = false;
    const int printMode = p.value(QStringLiteral("mode")).toInt(&modeOk);
    // The test is made on the full int, before the number is narrowed to 16 bits: 65537 would
    // become 1 there and pass for a valid mode.
    if (!modeOk || !isRenderedMode(printMode)) {
        std::fprintf(stderr, "mkprint: unknown print mode '%s'; the modes are: %s\n",
                     qPrintable(p.value(QStringLiteral("mode"))), kModes);
        return 2;
    }
    req.choices.printMode = static_cast<std::int16_t>(printMode);
    req.choices.printNo = p.value(QStringLiteral("no")).toInt();
    req.choices.firstObject = !p.isSet(QStringLiteral("all"));
    if (p.isSet(QStringLiteral("years"))) {
        const QString range = p.value(QStringLiteral("years"));
        // "2024-2026" gives two parts. A single "2024" gives one, which then serves as both ends
        // of the range. "2024-" has an empty second part and fails the conversion, as does a text
        // that begins with a minus sign.
        const QStringList ys = range.split(u'-');
        bool fromOk = false, toOk = false;
        req.choices.thisYearOnly = false;
        req.choices.yearFrom = ys.value(0).toInt(&fromOk);
        req.choices.yearTo = ys.value(1, ys.value(0)).toInt(&toOk);
        if (ys.size() > 2 || !fromOk || !toOk || req.choices.yearFrom > req.choices.yearTo) {
            std::fprintf(stderr, "mkprint: bad year range '%s': give from-to with from not after to\n",
                         qPrintable(range));
            return 2;
        }
    }
    // The print dialog's limits: a list drawn with others is not one the
    // program can print.
    const QStringList m = p.value(QStringLiteral("margins")).split(u',');
    int margin[4] = {};
    // The count is tested first and ends the loop condition when it is wrong, so m[i] is not read
    // past the end of a short list. The loop also stops at the first margin outside its limits.
    bool marginsOk = m.size() == 4;
    for (int i = 0; marginsOk && i < 4; ++i)
        marginsOk = inRange(m[i], kMarginMin, kMarginMax, &margin[i]);
    if (!marginsOk) {
        std::fprintf(stderr, "mkprint: bad margins '%s': give four whole numbers of mm, each %d-%d\n",
                     qPrintable(p.value(QStringLiteral("margins"))), kMarginMin, kMarginMax);
        return 2;
    }
    // The order left, top, right, bottom is that of the option's text, and it is also the order of
    // the print dialog's margin entries.
    req.choices.margin = {margin[0], margin[1], margin[2], margin[3]};
    if (!inRange(p.value(QStringLiteral("line")), kLineMin, kLineMax, &req.choices.lineWidth)) {
        std::fprintf(stderr, "mkprint: bad line width '%s': give a whole number of pixels, %d-%d\n",
                     qPrintable(p.value(QStringLiteral("line"))), kLineMin, kLineMax);
        return 2;
    }
    // The test page lists the entries as they were given.
    req.choices.entryTexts = m;
    // The line width becomes the fifth text, after the four margins. The dialog's choices() fills
    // the same list in this order.
    req.choices.entryTexts << p.value(QStringLiteral("line"));
    const QString paper = p.value(QStringLiteral("paper"));
    if (paper.contains(u'x')) {
        // The code 256 goes together with an explicit size: "210x297" gives a width of 210 and a
        // height of 297. A plain code takes the other branch, which leaves width and height as the
        // request has them.
        req.paperCode = 256;
        req.paperWidth = paper.section(u'x', 0, 0).toInt();
        req.paperHeight = paper.section(u'x', 1, 1).toInt();
    } else {
        req.paperCode = paper.toInt();
    }
    const int mode = req.choices.printMode;
    // The option can turn a list to landscape, but leaving it out does not turn modes 19, 26 and
    // 119 to portrait.
    req.choices.orientation = (p.isSet(QStringLiteral("landscape")) || mode == 19 || mode == 119 || mode == 26)
                                  ? mk::print::kLandscape
                                  : mk::print::kPortrait;
    // The colour choice is passed as the answer to a yes/no question, in the values a message box
    // returns, since nobody can be asked here.
    req.choices.colourAnswer = p.isSet(QStringLiteral("colour")) ? mk::vbYes : mk::vbNo;
    req.service = p.isSet(QStringLiteral("service"));
    req.debug = p.isSet(QStringLiteral("debug"));

    QString error;
    // A failure is told by the error text, not by the returned list. It is looked at first, so an
    // error is not reported as an empty run and no file names are printed for it.
    const QStringList written = mk::print::renderToPdf(req, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "mkprint: %s\n", qPrintable(error));
        return 1;
    }
    // The file names go to standard output, one to a line, and the messages to standard error, so
    // a script can read the list without filtering it.
    for (const QString& f : written)
        std::printf("%s\n", qPrintable(f));
    // An empty list without an error text has a status of its own, by which a caller can tell an
    // empty settings set from a failed run.
    if (written.isEmpty()) {
        std::fputs("mkprint: nothing to print\n", stderr);
        return kNothingToPrint;
    }
    return 0;
}
