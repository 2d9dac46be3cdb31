/*
 * Runs one print or preview job: it sets up the page, picks the report for the chosen print mode,
 * ends the document and turns the outcome into a RunEnd. Reports draw through the engine and
 * signal a cancel or a failure by throwing, so every exit is handled in runPrint, which discards
 * the open document before it shows a message. The batch mode instead ends a document after each
 * list, and lists already ended stay delivered if a later one fails.
 */
#include "print/PrintRun.h"

#include "store/Clock.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "print/PageSinks.h"
#include "store/PlainBox.h"
#include "print/PrintTitles.h"
#include "print/Reports.h"
#include "store/SettingState.h"
#include "store/Sqlite.h"
#include "store/UiPort.h"
#include "store/WidthConvert.h"

namespace mk::print {

namespace {

struct ModeError {};   // a print mode no screen asks for

// Mode 16 ends the run as a cancel does, after its box.
struct NotAvailable {};

void setPage(Engine& e, PageSink& sink, const RunChoices& c, const QString& orientation, int iPage, bool fPreview)
{
    e.psbSetPage(c.margin, c.lineWidth, orientation, fPreview, c.marginFrame, iPage, sink);
}

// Ends one list of the batch as a document of its own.
bool endList(Engine& e, bool printed)
{
    // The report has already run when this is reached, as it is evaluated as the argument. A list
    // counts as printed if it says so or if it drew something, even when it returned false.
    const bool produced = e.endDoc();
    return printed || produced;
}

bool batch(Engine& e, PageSink& sink, const RunChoices& c)
{
    // Read once, so the year lists and the schedule cover the same span: 2024 gives 2024 to 2028.
    const int y = currentYear();
    bool any = false;
    // The |= form runs every list whatever came before; a short-circuiting || would skip the rest
    // after the first success. A cancel or failure leaves by exception and drops the remaining
    // lists.
    any |= endList(e, pfnfPrintSetting(e, 3, gfService));
    if (gfAnsTrans) {
        any |= endList(e, pfnfPrintSetting(e, 4, gfService));
        any |= endList(e, pfnfPrintGroup(e, 12, 1, 5, false));
    }
    if (gfAnsTree) {
        any |= endList(e, pfnfPrintSetting(e, 5, gfService));
        any |= endList(e, pfnfPrintGroup(e, 13, 100, 199, false));
    }
    if (gfAnsTrans || gfAnsTree)
        any |= endList(e, pfnfPrintPhone(e, 21, 1, 50));
    if (gfTransOnly)
        any |= endList(e, pfnfPrintPhone(e, 22, 101, 105));
    if (gfAnsOnly)
        any |= endList(e, pfnfPrintSetting(e, 6, gfService));
    // The paper can be turned here because endList has closed the previous document. Portrait is
    // set again afterwards for the lists that follow.
    setPage(e, sink, c, kLandscape, 0, false);
    any |= endList(e, pfnfPrintMessage(e, 0));
    setPage(e, sink, c, kPortrait, 0, false);
    if (gfTimer) {
        any |= endList(e, pfnfPrintPattern(e, 1, 30, false));
        any |= endList(e, pfnfPrintSyukujitu(e, false));
        any |= endList(e, pfnfPrintYear(e, y, y + 4, false));
        setPage(e, sink, c, kLandscape, 0, false);
        any |= endList(e, pfnfPrintSchedule(e, y, y + 4, 0));
        setPage(e, sink, c, kPortrait, 0, false);
    }
    if (gfDebug) {
        any |= endList(e, pfnfPrintSetting(e, 7, true));
        any |= endList(e, pfnfPrintGroup(e, 14, 50, 50, false));
    }
    return any;
}

} // namespace

int currentYear() { return Clock::now().date().year(); }

// The page number is unnamed because setPage has already stored it in the engine. The meaning of
// printNo depends on the mode: a group, pattern or message number, or just a flag for the settings
// lists. firstObject mostly chooses between that single number and the full range.
bool dispatchReports(Engine& e, PageSink& sink, const RunChoices& c, int, bool fPreview)
{
    const int no = c.printNo;
    const bool first = c.firstObject;
    switch (c.printMode) {
    case printmode::TestPage: {
        TestPageInput in;
        in.orientation = c.orientation;
        const QStringList& t = c.entryTexts;
        // Entries missing from the list are passed as empty texts.
        auto at = [&t](int i) { return i < t.size() ? t.at(i) : QString(); };
        in.marginLeft = at(0);
        in.marginTop = at(1);
        in.marginRight = at(2);
        in.marginBottom = at(3);
        in.lineWidth = at(4);
        return pfnfTestPrint(e, in);
    }
    case printmode::All:
        // Nothing is drawn, so the run ends as RunEnd::Nothing.
        if (fPreview)
            return false;   // the batch has no preview
        return batch(e, sink, c);
    case printmode::LineSettings:
    case printmode::AnsTransSettings:
    case printmode::AnsTreeSettings:
    case printmode::AnsOnlySettings:
    // Mode 0 is passed when the first choice is not selected, whichever settings mode was asked
    // for.
    case printmode::TestSettings: return pfnfPrintSetting(e, first ? c.printMode : 0, no != 0);
    case printmode::AnsTransGroups:
        return first ? pfnfPrintGroup(e, printmode::AnsTransGroups, no, no, true) : pfnfPrintGroup(e, printmode::AnsTransGroups, 1, 5, true);
    case printmode::AnsTreeGroups:
        return first ? pfnfPrintGroup(e, printmode::AnsTreeGroups, no, no, true)
                     : pfnfPrintGroup(e, printmode::AnsTreeGroups, 100, 199, true);
    case printmode::TestGroup: return pfnfPrintGroup(e, printmode::TestGroup, no, no, true);
    case printmode::DataCheck:
        ui().messageBox(plainBox(QStringLiteral("この機能は動作しません。"), MsgIcon::None));
        // Thrown rather than returned so that runPrint reports a cancel and shows no second
        // message.
        throw NotAvailable{};
    case printmode::DayPatterns: return pfnfPrintPattern(e, 1, 30, true);
    case printmode::SpecificDayList:
    case printmode::AnnualSchedule:
    case printmode::AnnualScheduleReduced: {
        // Both ends start at the current year, and the entered range replaces them only when
        // thisYearOnly is off.
        int from = currentYear(), to = from;
        if (!c.thisYearOnly) {
            from = c.yearFrom;
            to = c.yearTo;
        }
        if (c.printMode == printmode::SpecificDayList)
            return pfnfPrintYear(e, from, to, true);
        // Style 2 holds whenever the first choice is off. With it on, the annual schedule takes 0,
        // and the reduced one takes 3 in colour or 1 without.
        int style = 2;
        if (first && c.printMode == printmode::AnnualSchedule) {
            style = 0;
        } else if (first) {
            // An answer already in the choices suppresses the question; 0 means it has not been
            // asked yet.
            const int answer = c.colourAnswer != 0 ? c.colourAnswer
                                                   : ui().messageBox(plainBox(QStringLiteral("カラーにしますか？"),
                                                                              MsgIcon::Question, MsgButtons::YesNo, vbYes));
            if (answer == vbYes) {
                style = 3;
                // Colour must be set before the report draws, because the first drawing call
                // begins the document. The preview gets style 3 without this call.
                if (!fPreview)
                    sink.setColour(true);
            } else {
                style = 1;
            }
        }
        return pfnfPrintSchedule(e, from, to, style);
    }
    case printmode::Holidays: return pfnfPrintSyukujitu(e, true);
    case printmode::Destinations: return pfnfPrintPhone(e, printmode::Destinations, 1, 50);
    case printmode::TransOnlyNumbers: return pfnfPrintPhone(e, printmode::TransOnlyNumbers, 101, 105);
    case printmode::WeekdayPatterns: return first ? pfnfPrintPattern(e, no, no, true) : pfnfPrintPattern(e, 1, 7, true);
    case printmode::HolidayPattern: return pfnfPrintPattern(e, no, no, true);
    case printmode::SpecificDayPatterns: return first ? pfnfPrintPattern(e, no, no, true) : pfnfPrintPattern(e, 9, 30, true);
    case printmode::Messages: return pfnfPrintMessage(e, first ? no : 0);
    case printmode::CardInfo: return pfnfPrintCard(e, true);
    default: throw ModeError{};
    }
}

RunEnd runPrint(Engine& e, PageSink& sink, const RunChoices& c, int iPage, bool fPreview)
{
    // A cancel already requested counts: the caller clears a leftover one
    // before it lets the events run in which 中止 arrives.
    try {
        // Inside the try because measuring and device setup can throw too. For a preview, iPage
        // becomes the one page that runPages draws.
        setPage(e, sink, c, c.orientation, iPage, fPreview);
        bool printed = dispatchReports(e, sink, c, iPage, fPreview);
        // endDoc stands on the left so that it runs even when the report returned true; otherwise
        // the document would stay open.
        printed = e.endDoc() || printed;
        return printed ? RunEnd::Printed : RunEnd::Nothing;
    } catch (const ModeError&) {
        e.killDoc();
        gsbErrorMsg(QStringLiteral("印刷モードエラー（msbPrint）"), true);
        return RunEnd::Failed;
    } catch (const NotAvailable&) {
        e.killDoc();
        return RunEnd::Cancelled;
    } catch (const PrintCancelled&) {
        e.killDoc();
        return RunEnd::Cancelled;
    } catch (const PrinterFailure& f) {
        e.killDoc();
        gfniMsgBox(msgno::PrinterError);
        // The text was stored as UTF-8 by the exception's constructor, hence fromStdString here
        // and the local encoding for foreign exceptions below.
        gsbErrorMsg(QString(), false, {f.number, QString::fromStdString(f.what())});
        return RunEnd::Failed;
    } catch (const ProgramTerminated&) {
        e.killDoc();
        // Passed on so that the program can end; only the document is cleaned up here.
        throw;
    } catch (const sql::Error& err) {
        // A damaged settings set: the document goes, the program stays.
        e.killDoc();
        gfniMsgBox(msgno::Failure, {}, {1000, err.message()});
        return RunEnd::Failed;
    } catch (const std::exception& err) {
        // Catches whatever else derives from std::exception, such as the out_of_range from a font
        // size without a metrics entry.
        e.killDoc();
        gfniMsgBox(msgno::Failure, {}, {1000, QString::fromLocal8Bit(err.what())});
        return RunEnd::Failed;
    }
}

} // namespace mk::print
