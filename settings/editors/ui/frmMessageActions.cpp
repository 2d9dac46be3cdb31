// The message editor's buttons, list clicks and text entry.
#include "editors/ui/frmMessage.h"

#include "store/FileHelpers.h"
#include "store/FolderBrowse.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/MessageFolder.h"
#include "store/MsgBox.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

namespace mk {

// Needs the controls from build(), since each connect takes a live sender. The handlers reach the
// list through m_channels, which turns a sheet row into its channel.
void frmMessage::connectEvents()
{
    for (int t = 0; t < msg::kTabs; ++t)
        connect(optMessage[t], &QPushButton::clicked, this, [this, t] { selectTab(t); });
    // The frozen column is a second view of the same model, so its row numbers are the sheet's
    // own. Its clicks are passed on as clicks on column cUse, and one handler serves both views.
    connect(sstMsgUse, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit sstMessage->cellClicked(index.row(), cUse); });
    connect(sstMessage, &QTableWidget::cellClicked, this, &frmMessage::sstMessage_Click);
    // The keyboard moves the current channel as the mouse does.
    connect(sstMessage, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Qt reports row -1 when the list loses its current cell, for example when its rows are
        // removed, hence the range check. A mouse click on another row comes through here as well
        // as through sstMessage_Click.
        if (row >= 0 && row < static_cast<int>(m_channels.size()))
            selectChannel(m_channels[static_cast<size_t>(row)]);
    });
    txtComment->installEventFilter(this);
    connect(txtComment, &QPlainTextEdit::textChanged, this, &frmMessage::txtComment_Change);
    connect(cmdSetText, &QPushButton::clicked, this, &frmMessage::cmdSetText_Click);
    connect(cmdDeleteText, &QPushButton::clicked, this, &frmMessage::cmdDeleteText_Click);
    // Uses clicked, not toggled, so setting the check box from code does not call setView.
    connect(chkLinkFile, &QCheckBox::clicked, this, [this](bool on) { setView(on); });
    connect(cmdFolder, &QPushButton::clicked, this, &frmMessage::cmdFolder_Click);
    connect(lvwFile, &QTreeWidget::itemClicked, this, [this] { stop(); });
    connect(lvwFile, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            showFileName(item->data(0, Qt::UserRole).toString());
    });
    connect(cmdSetFile, &QPushButton::clicked, this, &frmMessage::cmdSetFile_Click);
    connect(cmdDeleteFile, &QPushButton::clicked, this, &frmMessage::cmdDeleteFile_Click);
    connect(cmdAllFile, &QPushButton::clicked, this, &frmMessage::cmdAllFile_Click);
    connect(cmdDelAll, &QPushButton::clicked, this, &frmMessage::cmdDelAll_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmMessage::cmdReset_Click);
    // Clicked use checks are held in m_checks until saveUse, so they are stored before the list is
    // printed.
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        saveUse();
        gsbPrint(printmode::Messages, msg::printNumber(m_tab));
    });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), helptopic::Messages); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    // Writes one message to the card: the card screen does it through the
    // card control it hosts, and calls back here when it closes.
    connect(cmdCard, &QPushButton::clicked, this, [this] { openScreen(QStringLiteral("frmCard"), this, {4}); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { play(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { stop(); });
}

// Handles clicks on the sheet and those passed on from the frozen column. A click on a use check
// both toggles it and makes its channel current.
void frmMessage::sstMessage_Click(int row, int col)
{
    if (row < 0 || row >= static_cast<int>(m_channels.size()))
        return;
    const int ch = m_channels[static_cast<size_t>(row)];
    // The frozen use column: a check box the user may change toggles.
    if (col == cUse && isCheckRow(ch) && m_rows[ch].necessary) {
        m_checks[ch] = !m_checks[ch];
        // Marks the checks as changed on screen; sstMessage_Click itself stores nothing.
        m_useChange = true;
        renderRow(row);
    }
    selectChannel(ch);
}

// Text -----------------------------------------------------------------------------

void frmMessage::txtComment_Change()
{
    // When the limit changes nothing the method leaves at once, so ordinary typing keeps its
    // cursor and undo history. Otherwise the shortened text replaces the whole content.
    const QString text = txtComment->toPlainText();
    const msg::TextFilter f = msg::limitMessageText(text);
    if (f.text == text)
        return;
    ui().beep();
    QTextCursor cur = txtComment->textCursor();
    // Taken before the text is replaced, because setPlainText sends the cursor to the start. With
    // the cursor at 41 and a text cut to 40 characters, it goes back to 40; setPosition past the
    // end would fail.
    const int pos = std::min(cur.position(), static_cast<int>(f.text.size()));
    // Without the blocker setPlainText would emit textChanged and enter this method again.
    const QSignalBlocker b(txtComment);
    txtComment->setPlainText(f.text);
    cur = txtComment->textCursor();
    cur.setPosition(pos);
    txtComment->setTextCursor(cur);
}

// Stores the text first and changes m_rows and the sheet row after that succeeds, so a failed
// write leaves the screen as it was. Opened from the main menu (m_ansMode 0), it then moves to the
// next listed row for entry in sequence; opened for an answer mode, it stays on the channel.
void frmMessage::cmdSetText_Click()
{
    const QString text = msg::limitMessageText(txtComment->toPlainText()).text.trimmed();
    if (m_ch == 0)
        return ui().beep();
    if (text.isEmpty()) {
        gfniMsgBox(msgno::NoMessageText);
    } else if (msg::pfnfSetMessageData(m_ch, text, {}, false)) {
        m_rows[m_ch].comment = text;
        renderRow(rowOf(m_ch));
        if (m_ansMode == 0)
            nextListedRow();
    }
    gsbSetFocus(txtComment);
}

void frmMessage::cmdDeleteText_Click()
{
    // The test for channel 0 comes first, so m_rows[0], which the map would create, is not
    // touched.
    if (m_ch == 0 || m_rows[m_ch].comment.isEmpty())
        ui().beep();
    else if (msg::pfnfDelMessageData(m_ch, false)) {
        m_rows[m_ch].comment.clear();
        renderRow(rowOf(m_ch));
        loadChannel();
    }
    gsbSetFocus(txtComment);
}

// Files ----------------------------------------------------------------------------

void frmMessage::cmdFolder_Click()
{
    // An empty result means that no folder was chosen, and the current one stays.
    const QString f = gfnsBrowseForFolder(QStringLiteral("フォルダを選択してください。"), m_folder, 1, 0);
    if (f.isEmpty())
        return;
    // The comparison that follows tells whether m_folder now holds the choice. It adds the
    // backslash first: C:\Voice chosen matches a stored C:\Voice\.
    showFolder(f);
    // The card screen and the next visit start where the user went.
    if (gfnsAddBackslash(f) == m_folder)
        lastMessageFolder() = m_folder;
}

void frmMessage::cmdSetFile_Click()
{
    QTreeWidgetItem* item = lvwFile->currentItem();
    if (!item) {
        gfniMsgBox(msgno::NoFileChosen);
        return;
    }
    if (m_ch == 0)
        return ui().beep();
    // Column 0 of the file list holds the bare file name, so the folder is put in front of it.
    const QString path = gfnsAddBackslash(m_folder) + item->text(0);
    if (msg::pfnfSetMessageData(m_ch, {}, path, true)) {
        // The old length has to be read before fileName is overwritten. The total then moves by
        // the difference: a 5000 ms file replaced by one of 8000 ms adds 3000, and the other rows
        // need no new reading.
        const long old = msg::storedLengthMs(m_rows[m_ch].fileName);
        m_rows[m_ch].fileName = path;
        if (msg::countsInTotal(m_rows[m_ch]))
            m_total += msg::storedLengthMs(path) - old;
        renderRow(rowOf(m_ch));
        lblTotalTime->setText(gfnsFormatMsec(static_cast<int32_t>(m_total), gfDebug));
        if (m_ansMode == 0)
            nextListedRow();
    }
    gsbSetFocus(lvwFile);
}

void frmMessage::cmdDeleteFile_Click()
{
    if (m_ch == 0 || m_rows[m_ch].fileName.isEmpty()) {
        ui().beep();
    } else if (msg::pfnfDelMessageData(m_ch, true)) {
        // The length is looked up by file name, so it leaves the total before the name is cleared.
        if (msg::countsInTotal(m_rows[m_ch]))
            m_total -= msg::storedLengthMs(m_rows[m_ch].fileName);
        m_rows[m_ch].fileName.clear();
        renderRow(rowOf(m_ch));
        lblTotalTime->setText(gfnsFormatMsec(static_cast<int32_t>(m_total), gfDebug));
        loadChannel();
    }
    gsbSetFocus(lvwFile);
}

// Whole section --------------------------------------------------------------------

void frmMessage::cmdAllFile_Click()
{
    if (gfniMsgBox(msgno::AssignAllSoundFiles) != vbYes)
        return;
    // Use checks still pending are stored before the section is rewritten and the sheets are read
    // again. cmdDelAll_Click and cmdReset_Click keep the same order.
    saveUse();
    msg::assignNumberedFiles(m_folder, condition(true));
    readSheets();
    moveAfterSection();
}

void frmMessage::cmdDelAll_Click()
{
    // Read once before the question, so that the question and the deletion speak of the same
    // thing: file assignments in the file view, texts in the text view.
    const bool file = chkLinkFile->isChecked();
    if (gfniMsgBox(file ? msgno::UnassignAllSoundFiles : msgno::DeleteAllMessageTexts) != vbYes)
        return;
    saveUse();
    msg::deleteSection(condition(false), file);
    readSheets();
    moveAfterSection();
}

void frmMessage::cmdReset_Click()
{
    const bool file = chkLinkFile->isChecked();
    if (gfniMsgBox(msgno::ResetToSamples, file ? QStringLiteral("割り付け") : QStringLiteral("メッセージ内容")) != vbYes)
        return;
    saveUse();
    msg::resetSection(condition(false), file);
    readSheets();
    moveAfterSection();
}

} // namespace mk
