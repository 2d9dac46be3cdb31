#pragma once
// Help and print entry of every screen: help pages by topic number, the
// keyword index, closing the help windows at exit, and the print entry.
#include "store/Numbers.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Shows help page lTopic in the help window (owned by frm, the frame).
void gsbShowHelp(QWidget* frm, long lTopic);
// Shows the index of the help pages, starting at sKeyword.
void gsbShowHelpKeyword(QWidget* frm, const QString& sKeyword);
// Closes every help window the program opened.
void gsbCloseHelp(QWidget* frm = nullptr);
// Print entry of every 印刷 button: mode 28 does nothing; without a printer
// message 202; otherwise the print dialog with the mode and number.
void gsbPrint(int16_t iPrintMode, int iNo);

namespace mk {

// The folder of the help pages (<share>/help/).
QString helpFolder();
void setHelpFolder(const QString& folder);
// The page of a topic: <help folder>/<topic>.html.
QString helpPagePath(long lTopic);

// The help window while one is open.
QWidget* helpWindow();

// Whether something can be printed on: the print dialog installs the probe
// with itself (tests replace it); without one, nothing can.
using PrinterProbe = std::function<bool()>;
void setPrinterProbe(PrinterProbe probe);
// Opens the print dialog modally with a print mode and number. The print
// dialog installs this when it is built into the program.
using PrintDialogOpener = std::function<void(int16_t iPrintMode, int iNo)>;
void setPrintDialogOpener(PrintDialogOpener opener);
bool hasPrintDialog();

} // namespace mk
