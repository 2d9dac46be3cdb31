#pragma once
// The reports. Each draws through the engine's layout operations on the
// target its page setup chose, reads the open settings set through gdbData
// (SQL of fixed texts and bound numbers only), returns true when it drew
// something and false when there was nothing to print, and leaves every
// error and the cancel to the print run.
#include "print/PrintEngine.h"

#include <QStringList>

namespace mk::print {

// The settings list "設定一覧": iPrintMode 0 every section, 3 to 7 one.
// fServiceItems: every row with an order above 0, else orders 1 to 100.
// A list taller than the page goes on on further pages.
bool pfnfPrintSetting(Engine& e, int iPrintMode, bool fServiceItems);

// What the test page shows of the print dialog.
struct TestPageInput {
    QString orientation;                 // the dialog's orientation text
    QString marginLeft, marginRight, marginTop, marginBottom, lineWidth;   // entries as typed
};
// The printer test page: the line settings list, then corner marks, a
// ruler, line-width samples and the printer's properties on the same sheet.
bool pfnfTestPrint(Engine& e, const TestPageInput& in);
// The 44 labels of the printer report, each padded to 20 characters.
QStringList printerInfoLabels();
// The 44 values of the printer report for the current target (sets the
// font to the report font at 11 points). What the platform does not know
// is "-".
QStringList psbGetPrinterInfo(Engine& e);

// The reports of the other settings lists.
bool pfnfPrintMessage(Engine& e, int iKind);
bool pfnfPrintCard(Engine& e, bool fMessage);
bool pfnfPrintGroup(Engine& e, int iPrintMode, int iFrom, int iTo, bool fMessage);
bool pfnfPrintPattern(Engine& e, int iFrom, int iTo, bool fMessage);
bool pfnfPrintSyukujitu(Engine& e, bool fMessage);
bool pfnfPrintYear(Engine& e, int iFrom, int iTo, bool fMessage);
bool pfnfPrintPhone(Engine& e, int iPrintMode, int iFrom, int iTo);
bool pfnfPrintSchedule(Engine& e, int iFrom, int iTo, int iStyle);

} // namespace mk::print
