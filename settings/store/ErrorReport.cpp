#include "store/ErrorReport.h"

#include "store/Globals.h"
#include "store/ProgramState.h"
#include "store/UiPort.h"

#include <cstdio>
#include <cstdlib>

namespace mk {
namespace {
// A test's stand-in for the immediate end; none ends the process.
ProgramState<Terminator> g_terminator;

MsgBoxRequest box(const QString& text, const QString& caption, MsgIcon icon)
{
    MsgBoxRequest b;
    b.text = text;
    b.caption = caption;
    b.icon = icon;
    b.buttons = MsgButtons::Ok;
    b.defaultButton = vbOK;
    b.escapeButton = vbOK;
    return b;
}
} // namespace

void setTerminator(Terminator t) { *g_terminator = std::move(t); }

void terminateProgram()
{
    if (const Terminator& t = *g_terminator) {
        t();
        return;
    }
    // The debug log is written unbuffered line by line; flushing the C streams
    // is all that is left before the immediate end.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace mk

void gsbErrorMsg(const QString& sMsg, bool fEnd, const mk::Failure& failure)
{
    using namespace mk;
    const QString debugCaption = kAppTitle + QStringLiteral(" デバッグ");
    if (!sMsg.isEmpty()) {
        if (fEnd)
            ui().messageBox(box(QStringLiteral("内部エラーが発生しました。"), kAppTitle, MsgIcon::Exclamation));
        if (gfDebug)
            ui().messageBox(box(QStringLiteral("エラー！\n") + sMsg, debugCaption, MsgIcon::Critical));
    } else if (fEnd || gfDebug) {
        ui().messageBox(box(QStringLiteral("重大なエラー！\nNo.%1\n%2").arg(failure.number).arg(failure.description),
                            debugCaption, MsgIcon::Critical));
    }
    if (fEnd)
        terminateProgram();
}
