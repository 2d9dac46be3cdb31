/*
 * Lets the user choose a printer, the extent of a list, margins and line width, and starts the
 * print run with them. prepare() has to come before showing: it fills the dialog through formLoad
 * and then fits captions and ranges to the print mode. A button press passes the checks and goes
 * to msbPrint, and choices() gathers the controls and kept values into one RunChoices. The kept
 * choices and the layout engine are shared by all dialogs of the program, so the next dialog
 * starts from the last printer and margins. While a printer answers slowly, the catalog calls back
 * here to keep the windows alive and to notice a cancel.
 */
#include "print/ui/frmPrinter.h"

#include "print/ui/frmPrintPreview.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/Options.h"
#include "print/PageSinks.h"
#include "store/PlainBox.h"
#include "print/PrintTitles.h"
#include "store/ProgramState.h"
#include "store/ProjectFile.h"
#include "store/TextInput.h"
#include "store/UiPort.h"
#include "store/WidthConvert.h"
#include "store/ui/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace mk {

using namespace print;

namespace {

// The options of tblOption the dialog reads, in index order, with defaults.
struct OptionItem {
    // A pointer, so the table copies no string while the program's static data is still being set
    // up.
    const QString* item;
    int defaultValue;
};
// The order is left, right, top, bottom, but the entries txtMargin run left, top, right, bottom.
// Indexes 1 and 2 are therefore crossed wherever the two meet.
const OptionItem kOptions[8] = {
    {&opt::kMarginLeft, 25}, {&opt::kMarginRight, 15}, {&opt::kMarginTop, 15},   {&opt::kMarginBottom, 15},
    {&opt::kLineWidth, 4},   {&opt::kPaperWidth, 210}, {&opt::kPaperHeight, 297}, {&opt::kPaperSize, 9},
};

// The leading number of an entry, to the nearest integer.
int numberOf(const QString& s) { return static_cast<int>(std::nearbyint(leadingNumber(s))); }

// Gives an empty text when the database cannot be opened, the read fails or the item is missing.
// The caller takes empty as "no code", which no typed keys can match.
QString debugCode()
{
    try {
        sql::Database db;
        db.open(gsAppPath + kMasterDbName, sql::Database::Mode::ReadOnly);
        sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
        st.bind(1, opt::kDebugCode);
        if (st.step())
            return st.columnText(0).trimmed();
    } catch (const sql::Error&) {
    }
    return {};
}

} // namespace

// The dialog's choices and its layout engine live for the whole run.
ProgramState<frmPrinter::Kept>& frmPrinter::keptState()
{
    // Built at the first use, not at program start, and shared by every dialog, so it must not
    // hold anything that belongs to one window.
    static ProgramState<Kept> k;
    return k;
}

frmPrinter::Kept& frmPrinter::kept() { return *keptState(); }

Engine& frmPrinter::engine()
{
    // A single engine serves all dialogs, so the cancel that cmdBack_Click asks for is seen by the
    // wait callback, which queries the same object.
    static ProgramState<Engine> e;
    return *e;
}

namespace {

// The printers offered when the system's cannot be reached: none.
class NoPrinters : public PrinterCatalog {
public:
    QStringList names() const override { return {}; }
    QString port(const QString&) const override { return {}; }
    QString currentName() const override { return {}; }
    std::unique_ptr<PageSink> sinkFor(const QString&, const QPrinter*) override
    {
        // No name is offered, so whatever name is asked for is unknown. Throwing spares the caller
        // a null sink.
        throw PrinterFailure(484, QStringLiteral("no such printer"));
    }
};

} // namespace

// Drops the kept printer, margins and typed keys, but not the layout engine, which is a state of
// its own.
void frmPrinter::resetKeptState() { keptState().reset(); }

// A catalog passed in stays the caller's. Only with a null one does the dialog load and own the
// system's printers.
frmPrinter::frmPrinter(PrinterCatalog* catalog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (!catalog) {
        QString why;
        if (auto printers = SystemPrinters::load(&why)) {
            // Taken before the move, which hands over ownership but leaves the object at the same
            // address. It stays null when a catalog was passed in or the module did not load.
            m_pageSetup = printers.get();
            m_systemPrinters = std::move(printers);
        } else {
            // Printing to a PDF file needs no printer module.
            ui().messageBox(plainBox(QStringLiteral("プリンタを使うための印刷モジュール（%1）を読み込めません。"
                                                    "PDF ファイルへの出力だけができます。\n").arg(QLatin1String(kPrintOutputModule)) + why,
                                     MsgIcon::Exclamation));
            m_systemPrinters = std::make_unique<NoPrinters>();
        }
        catalog = m_systemPrinters.get();
    }
    m_ownCatalog = std::make_unique<PrintersAndPdfFile>(*catalog, [this](int n) { return choosePdfFile(n); });
    m_catalog = m_ownCatalog.get();
    // A print server that is slow to answer holds no window: while it is
    // waited for, the windows are drawn, and during a run 中止 ends the wait.
    m_catalog->whileWaiting([this] {
        // True means go on waiting, false give up. Outside a run user input is held back, so that
        // no click reaches a dialog that is still being filled. During a run input has to come
        // through, or the cancel button could not be pressed.
        if (!m_running) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        ui().processEvents();
        return !engine().cancelRequested();
    });
    setObjectName(QStringLiteral("frmPrinter"));
    setModal(true);
    build();
    // The window manager draws a close box all the same: it is 中止.
    closeThroughButton(this, cmdBack);
}

// The callback holds this dialog's address, so it is taken off before the members are destroyed.
frmPrinter::~frmPrinter() { m_catalog->whileWaiting({}); }


void frmPrinter::formLoad()
{
    setEnabled(false);
    Kept& k = kept();
    const QStringList names = m_catalog->names();
    {
        // Adding the first item selects it. Were that signalled to cboPrinter_Click, it would
        // overwrite the kept printer name, which is only read further down.
        const QSignalBlocker block(cboPrinter);
        cboPrinter->clear();
        cboPrinter->addItems(names);
    }
    const QString current = m_catalog->currentName();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == current)
            k.miDefaultPrinter = i;   // with duplicate names the last one wins
    // The kept name goes before the system's default. With "p3file" kept and the list p1raw, p2ps,
    // p3file, the pick is 2; if that printer has gone, lastIndexOf gives -1 and the default is
    // taken.
    const int chosen = k.sPrinterName.isEmpty() ? -1 : static_cast<int>(names.lastIndexOf(k.sPrinterName));
    const int pick = chosen >= 0 ? chosen : k.miDefaultPrinter;
    // The default's index may come from an earlier, longer list, or none may have been found, so
    // it is checked against the present one.
    if (pick >= 0 && pick < names.size()) {
        cboPrinter->setCurrentIndex(pick);
        // Called directly because setCurrentIndex does not signal when the index is already
        // current, as item 0 is after the filling. The name and port would then not be set.
        cboPrinter_Click(pick);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cmdProperty, cmdPreview, chkMargin, cmdTest[0], cmdTest[1], cmdSave})
        w->setVisible(gfDebug);
    setWindowTitle(QStringLiteral("印刷 - "));
    psbLoadPrintOption();

    const int y = currentYear();
    for (QComboBox* c : cboYear) {
        // Five years from the current one, in full-width digits. yearOf converts them back, so the
        // item's text is also its value.
        c->clear();
        for (int i = 0; i <= 4; ++i)
            c->addItem(toFullWidth(QString::number(y + i)) + QStringLiteral("年"));
        c->setCurrentIndex(0);
    }
    optObject[0]->setText(QStringLiteral("日曜日スケジュールのみ"));
    optObject[0]->setToolTip(QStringLiteral("日曜日スケジュールの一覧表を印刷します。"));
    optObject[1]->setText(QStringLiteral("曜日スケジュール"));
    optObject[1]->setToolTip(QStringLiteral("登録されているすべての曜日スケジュールの一覧表を印刷します。"));
    // Disabled until prepare() knows whether the mode has such a choice.
    for (QWidget* w : std::initializer_list<QWidget*>{optObject[0], optObject[1], optMode[0], optMode[1], cboYear[0],
                                                      cboYear[1]})
        w->setEnabled(false);
    // The label is more than display: choices() takes the orientation from its text.
    lblOrientation->setText(kPortrait);
    setEnabled(true);
}

// Fills the entries from three sources in turn: the values kept from this session, the stored
// options, the built-in defaults. A 0 in v means not known yet, so the paper values, which start
// at 0, are read from the database on each call.
void frmPrinter::psbLoadPrintOption()
{
    Kept& k = kept();
    int v[8] = {k.mudtMargin.iMarginLeft, k.mudtMargin.iMarginRight, k.mudtMargin.iMarginTop,
                k.mudtMargin.iMarginBottom, k.miWidthLine, 0, 0, 0};
    sql::Database db;
    gsbOpenDataBase(db, gsAppPath + kMasterDbName);
    // When the database did not open, the loop after this block supplies the defaults.
    if (db.isOpen()) {
        try {
            for (int i = 0; i < 8; ++i) {
                if (v[i] != 0)
                    continue;
                const OptionItem& o = kOptions[i];
                sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
                st.bind(1, *o.item);
                if (!st.step()) {
                    // The missing row is created here, because cmdSave_Click only updates and
                    // would otherwise change nothing for it.
                    db.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, ?2)"), *o.item,
                            QString::number(o.defaultValue));
                    v[i] = o.defaultValue;
                    continue;
                }
                const int n = st.isNull(0) ? 0 : numberOf(st.columnText(0));
                // Ends the read before the same table is written.
                st = sql::Statement();
                if (n != 0) {
                    v[i] = n;
                } else {
                    // Empty, zero or no number: the default, written back.
                    db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2"),
                            QString::number(o.defaultValue), *o.item);
                    v[i] = o.defaultValue;
                }
            }
        } catch (const sql::Error& e) {
            // The values read before the error stay in use; those still 0 get their defaults
            // below.
            gsbErrorMsg(QString(), false, {1000, e.message()});
        }
        db.close();
    }
    for (int i = 0; i < 8; ++i)
        if (v[i] == 0)
            v[i] = kOptions[i].defaultValue;
    txtMargin[0]->setText(QString::number(v[0]));
    // Here the orders cross: v[1] is the right margin and goes to entry 2, v[2] is the top margin
    // and goes to entry 1.
    txtMargin[2]->setText(QString::number(v[1]));
    txtMargin[1]->setText(QString::number(v[2]));
    txtMargin[3]->setText(QString::number(v[3]));
    txtWidthLine->setText(QString::number(v[4]));
    // The arguments are code, width and height, while the table holds width, height and code.
    lblPaperSize->setText(engine().pfnsSetPaperSize(v[7], v[5], v[6]));
}

// Has to run before choices(), which takes the numeric margins and line width from the kept state
// and not from the entries. A value of 0 counts as unset when the next dialog loads and is
// replaced by the stored option.
void frmPrinter::psbGetMargin()
{
    Kept& k = kept();
    k.mudtMargin.iMarginLeft = numberOf(txtMargin[0]->text());
    k.mudtMargin.iMarginTop = numberOf(txtMargin[1]->text());
    k.mudtMargin.iMarginRight = numberOf(txtMargin[2]->text());
    k.mudtMargin.iMarginBottom = numberOf(txtMargin[3]->text());
    k.miWidthLine = numberOf(txtWidthLine->text());
}

// formLoad puts general captions and disabled choices in place first, and the mode then changes
// what it needs. The dialog stays disabled until the end, since events are processed on the way.
void frmPrinter::prepare(std::int16_t iPrintMode, int iNo)
{
    ui().setBusy(true);
    ui().processEvents();
    formLoad();
    setEnabled(false);
    miPrintMode = iPrintMode;
    miPrintNo = iNo;
    // For such a mode the dialog is left disabled, and msbShowForm tests the mode again so that it
    // is not run.
    if (!isPrintableMode(iPrintMode)) {
        ui().setBusy(false);
        gsbErrorMsg(QStringLiteral("印刷モードエラー（frmPrinter_msbShowForm）"), true);
        return;
    }
    setWindowTitle((gfShowNumber ? QStringLiteral("17.印刷 - ") : QStringLiteral("印刷 - "))
                   + pfnvGetListTitle(iPrintMode, 0));

    const QString t = pfnvGetListTitle(iPrintMode, iNo);
    // Sets both captions and enables both buttons. A mode that does not call this keeps them
    // disabled, as formLoad left them.
    auto options = [&](const QString& cap0, const QString& tip0, const QString& cap1, const QString& tip1) {
        optObject[0]->setText(cap0);
        optObject[0]->setToolTip(tip0);
        optObject[1]->setText(cap1);
        optObject[1]->setToolTip(tip1);
        optObject[0]->setEnabled(true);
        optObject[1]->setEnabled(true);
    };
    // With x as ツリー転送 the second choice reads すべてのツリー転送, and the first is the title of the chosen
    // item followed by のみ.
    auto itemAndAll = [&](const QString& x) {
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべての") + x,
                QStringLiteral("登録されているすべての") + x + QStringLiteral("の一覧表を印刷します。"));
    };
    switch (iPrintMode) {
    case printmode::LineSettings:
    case printmode::AnsTransSettings:
    case printmode::AnsTreeSettings:
    case printmode::AnsOnlySettings:
    case printmode::TestSettings:
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべての設定"),
                QStringLiteral("すべての設定の一覧表を印刷します。"));
        break;
    case printmode::AnsTransGroups: itemAndAll(QStringLiteral("選択転送")); break;
    case printmode::AnsTreeGroups: itemAndAll(QStringLiteral("ツリー転送")); break;
    case printmode::AnnualSchedule:
        // Without debug mode the form cannot be chosen: both buttons stay disabled and the first
        // one is checked below.
        if (gfDebug)
            options(QStringLiteral("カレンダー形式"), QStringLiteral("年間スケジュールをカレンダー形式で印刷します。"),
                    QStringLiteral("スケジュール形式"), QStringLiteral("年間スケジュールをスケジュール形式で印刷します。"));
        break;
    case printmode::WeekdayPatterns:
    case printmode::SpecificDayPatterns: itemAndAll(pfnvGetListTitle(iPrintMode, 0)); break;
    case printmode::Messages:
        options(t + QStringLiteral("のみ"), t + QStringLiteral("の一覧表を印刷します。"), QStringLiteral("すべてのメッセージ"),
                QStringLiteral("すべてのメッセージの一覧表を印刷します。"));
        break;
    default: break;
    }
    // Checked even when disabled, because choices() reads firstObject from it for each mode.
    optObject[0]->setChecked(true);
    const bool range = iPrintMode == printmode::SpecificDayList || iPrintMode == printmode::AnnualSchedule;
    for (QWidget* w : std::initializer_list<QWidget*>{optMode[0], optMode[1], cboYear[0], cboYear[1]})
        w->setEnabled(range);
    optMode[0]->setChecked(true);
    if (iPrintMode == printmode::All)
        cmdPreview->setEnabled(false);
    if (iPrintMode == printmode::AnnualSchedule || iPrintMode == printmode::Messages)
        lblOrientation->setText(kLandscape);
    ui().setBusy(false);
    ui().processEvents();
    setEnabled(true);
    // Last, because the captions set above change the room the layout needs.
    adjustSize();
}

// Returns only after the dialog has been closed, as exec() runs its own event loop.
void frmPrinter::msbShowForm(std::int16_t iPrintMode, int iNo)
{
    prepare(iPrintMode, iNo);
    if (!isPrintableMode(iPrintMode))
        return;
    exec();
}

// --- entries -------------------------------------------------------------------

void frmPrinter::entryChanged(QLineEdit* txt, int min, int max)
{
    const QString clamped = gfnsLimitNumText(txt->text(), static_cast<int16_t>(min), static_cast<int16_t>(max));
    // Written back only when it differs, since setText would move the cursor to the end on a valid
    // entry too. The selection lets the next key replace the corrected number.
    if (clamped != txt->text()) {
        ui().beep();
        txt->setText(clamped);
        txt->selectAll();
    }
}

void frmPrinter::step(QLineEdit* txt, int delta, int min, int max)
{
    // With a maximum of 30, a step up from 29 gives 30 and the next one stays at 30.
    const int v = std::clamp(numberOf(txt->text()) + delta, min, max);
    txt->setText(QString::number(v));
}

// Returning true swallows an event, false lets the control have it. Key presses on cmdBack and in
// the entries, focus changes and the hidden mouse switch all pass through here.
bool frmPrinter::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(ev);
        if (obj == cmdBack) {
            if (key->key() == Qt::Key_Backspace)
                cmdBack_KeyPress(QChar(kKeyBackspace));
            else if (!key->text().isEmpty() && key->text().at(0).isPrint())
                cmdBack_KeyPress(key->text().at(0));
            // The key is only listened to; the button still gets it, so Space keeps pressing it.
            return false;
        }
        if (auto* txt = qobject_cast<QLineEdit*>(obj); txt && !key->text().isEmpty()) {
            const int code = key->text().at(0).unicode();
            // These keys carry a control character as their text, so they are let through before
            // the number filter can judge it.
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
                || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
                return false;
            const int k = gfniNumKeyFilter(code);
            if (k == 0)
                return true;
            // The filter answers 0 to refuse a key, or another character to put in its place. That
            // one is inserted here and the original swallowed, or both would appear.
            if (k != code) {
                txt->insert(QString(QChar(k)));
                return true;
            }
        }
    } else if (ev->type() == QEvent::FocusIn) {
        // Selecting is put off until the event loop runs again, because the mouse press that
        // brought the focus would place the cursor and undo it. The timer is tied to the entry and
        // lapses if the entry is destroyed.
        if (auto* txt = qobject_cast<QLineEdit*>(obj))
            QTimer::singleShot(0, txt, [txt] { txt->selectAll(); });
    } else if (ev->type() == QEvent::MouseButtonRelease && obj == optObject[0]) {
        auto* m = static_cast<QMouseEvent*>(ev);
        optObject_MouseUp(m->button(), m->modifiers());
    }
    return QDialog::eventFilter(obj, ev);
}

void frmPrinter::closeEvent(QCloseEvent* ev)
{
    // A close request is refused until the dialog has been unloaded, so it cannot vanish in the
    // middle of a run.
    if (!m_unloaded) {
        ev->ignore();
        return;
    }
    QDialog::closeEvent(ev);
}

// --- choices -------------------------------------------------------------------

void frmPrinter::cboPrinter_Click(int index)
{
    kept().sPrinterName = cboPrinter->itemText(index);
    lblPrinterInfo->setText(m_catalog->port(cboPrinter->itemText(index)));
    // A page setup belongs to the printer it was made for, so choosing another one drops it.
    m_setupPrinter.reset();
}

void frmPrinter::cboYear_Click(int which)
{
    // Picking a year means that a range is wanted, so that option is checked along with it. The
    // box just changed wins: from the fourth year with to at the second moves to up to the fourth,
    // while setting to back to the second moves from down with it.
    optMode[1]->setChecked(true);
    if (cboYear[1]->currentIndex() < cboYear[0]->currentIndex())
        cboYear[1 - which]->setCurrentIndex(cboYear[which]->currentIndex());
}

// "２０２５年" becomes "2025年" in half width, and its leading number is 2025.
int frmPrinter::yearOf(int which) const { return numberOf(toHalfWidth(cboYear[which]->currentText())); }

void frmPrinter::optObject_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // Only a right click with exactly Shift and Ctrl held switches between the calendar and its
    // reduced form; a further modifier key makes it an ordinary click.
    if (button != Qt::RightButton || mods != (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    if (miPrintMode == printmode::AnnualSchedule) {
        optObject[0]->setText(QStringLiteral("カレンダー形式（縮小）"));
        miPrintMode = printmode::AnnualScheduleReduced;
    } else if (miPrintMode == printmode::AnnualScheduleReduced) {
        optObject[0]->setText(QStringLiteral("カレンダー形式"));
        miPrintMode = printmode::AnnualSchedule;
    }
}

// The margins come twice: as numbers from the kept state, and in entryTexts as the characters
// typed. The numbers are those of the last psbGetMargin call.
RunChoices frmPrinter::choices() const
{
    RunChoices c;
    c.printMode = miPrintMode;
    c.printNo = miPrintNo;
    c.firstObject = optObject[0]->isChecked();
    c.thisYearOnly = optMode[0]->isChecked();
    c.yearFrom = yearOf(0);
    c.yearTo = yearOf(1);
    c.orientation = lblOrientation->text();
    c.margin = kept().mudtMargin;
    c.lineWidth = kept().miWidthLine;
    c.marginFrame = chkMargin->isChecked();
    c.entryTexts = {txtMargin[0]->text(), txtMargin[1]->text(), txtMargin[2]->text(), txtMargin[3]->text(),
                    txtWidthLine->text()};
    return c;
}

// Shows the message for what it finds, so the callers simply do nothing on false. The same year at
// both ends is accepted.
bool frmPrinter::checksBeforeRun()
{
    if (cboPrinter->currentText().isEmpty()) {
        ui().messageBox(plainBox(QStringLiteral("プリンターを選択してください。"), MsgIcon::Critical));
        return false;
    }
    if (optMode[1]->isChecked() && yearOf(0) > yearOf(1)) {
        gfniMsgBox(msgno::BadYear);
        return false;
    }
    return true;
}

// --- buttons -------------------------------------------------------------------

void frmPrinter::cmdPrint_Click()
{
    if (checksBeforeRun())
        msbPrint(0, false);
}

void frmPrinter::cmdPreview_Click()
{
    if (checksBeforeRun())
        msbPrint(1, true);
}

void frmPrinter::cmdTest_Click(int index)
{
    // Only the printer is checked; the year range is left out, so a bad one does not stop a test
    // page.
    if (cboPrinter->currentText().isEmpty()) {
        ui().messageBox(plainBox(QStringLiteral("プリンターを選択してください。"), MsgIcon::Critical));
        return;
    }
    const QString orientation = lblOrientation->text();
    const std::int16_t mode = miPrintMode;
    // choices() reads the mode from this member and the orientation from the label, so both are
    // exchanged for the length of the run and put back after it.
    miPrintMode = printmode::TestPage;
    lblOrientation->setText(index == 0 ? kPortrait : kLandscape);
    msbPrint(0, false);
    // A run may have closed the dialog; there is then nothing to put back.
    if (!m_unloaded) {
        miPrintMode = mode;
        lblOrientation->setText(orientation);
    }
}

// Does nothing when there is no page setup to offer. The result is held in m_setupPrinter until
// another printer is chosen.
void frmPrinter::cmdProperty_Click()
{
    // The setup is this dialog's own: the run takes it over, the system's
    // printer defaults stay as they are.
    if (m_pageSetup)
        m_pageSetup->pageSetup(cboPrinter->currentText(), m_setupPrinter, this);
}

void frmPrinter::cmdSave_Click()
{
    const int answer = ui().messageBox(
        plainBox(QStringLiteral("余白欄の設定を保存しますか？\n保存すると次回起動から初期値が変更されます。"), MsgIcon::Question,
            MsgButtons::YesNo, vbYes));
    if (answer != vbYes)
        return;
    ui().setBusy(true);
    sql::Database db;
    gsbOpenDataBase(db, gsAppPath + kMasterDbName);
    if (db.isOpen()) {
        // Each item is paired with its entry by name, so the different orders of the table and the
        // entries do not matter here.
        const std::pair<const QString*, QLineEdit*> items[] = {
            {&opt::kMarginLeft, txtMargin[0]}, {&opt::kMarginRight, txtMargin[2]}, {&opt::kMarginTop, txtMargin[1]},
            {&opt::kMarginBottom, txtMargin[3]}, {&opt::kLineWidth, txtWidthLine}};
        try {
            // Update is enough because psbLoadPrintOption has added the missing rows. The numbers
            // are saved as numberOf reads them, not as typed.
            for (const auto& [item, txt] : items)
                db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2"),
                        QString::number(numberOf(txt->text())), *item);
        } catch (const sql::Error& e) {
            gsbErrorMsg(QString(), false, {1000, e.message()});
        }
        db.close();
    }
    ui().setBusy(false);
}

void frmPrinter::cmdBack_Click()
{
    // The one button closes an idle dialog and cancels a busy one. A disabled print button or
    // m_running means busy. The dialog is not closed in that case: the engine is only asked to
    // cancel, and the wait callback passes this on by returning false.
    if (cmdPrint->isEnabled() && !m_running) {
        unload();
        return;
    }
    engine().psbCancelPrint();
}

void frmPrinter::cmdBack_KeyPress(QChar c)
{
    QString& buf = kept().sKeyBuffer;
    // Backspace starts the code afresh. In debug mode nothing is collected, as the buttons it
    // would reveal are visible already.
    if (c.unicode() == kKeyBackspace || gfDebug) {
        buf.clear();
        return;
    }
    buf.append(c);
    const QString code = debugCode();
    // The test for an empty code comes first, so a missing option does not count as a match.
    if (!code.isEmpty() && buf == code) {
        const int answer = ui().messageBox(plainBox(QStringLiteral("デバッグモードにしますか？\n※サービスマン以外は操作しないでください。"),
                                               MsgIcon::None, MsgButtons::YesNo, vbNo));
        if (answer == vbYes) {
            cmdPreview->setVisible(true);
            cmdProperty->setVisible(true);
            buf.clear();
        }
    }
    // With a code of four characters a fifth key clears everything, itself included, and the code
    // has to be typed from its start. With no code the buffer is cleared after each key.
    if (buf.size() > code.size())
        buf.clear();
}

} // namespace mk
