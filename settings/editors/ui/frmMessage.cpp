/*
 * Runs the message settings screen: a sheet with one row per message channel, a text view for the
 * message wording and a file view for linking sound files, with playback. msbShowForm loads the
 * data, picks the usable tabs and selects a channel; selectTab, listTab, selectChannel and
 * loadChannel then pass each choice on in that order. m_ch holds the current channel, and setting
 * it to -1 first forces a reload of a channel that is already current. The file list is read
 * lazily, with m_listStale marking a folder change the hidden list has not followed yet. Playback
 * locks the controls until stop() or playbackDone() releases them, and use marks are written when
 * the form unloads.
 */
#include "editors/ui/frmMessage.h"

#include "store/AppPath.h"
#include "store/Caption.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/FileHelpers.h"
#include "store/FolderBrowse.h"
#include "editors/ui/FormHelpers.h"
#include "store/Globals.h"
#include "store/ui/GroupRule.h"
#include "screens/HtmlHelp.h"
#include "store/MessageFolder.h"
#include "store/MsgBox.h"
#include "store/PlainBox.h"
#include "store/ProgramState.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "sound/WavePlayer.h"
#include "store/WaveFile.h"
#include "store/ui/WindowHelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QDir>
#include <QScrollBar>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

namespace mk {
namespace {

using msg::Message;

// Holds the replacement maker for the player. play() falls back to a plain WavePlayer while this
// is empty.
ProgramState<frmMessage::PlayerFactory> g_playerFactory;
frmMessage::PlayerFactory& playerFactory() { return *g_playerFactory; }

} // namespace

// Channels 1 to 10 and 81 to 89 carry a tick box the user can set; 11 or 80 shows a plain mark
// taken from the message itself.
bool frmMessage::isCheckRow(int ch) { return (ch >= 1 && ch <= 10) || (ch >= 81 && ch <= 89); }

// Takes effect at a form's first playback, because play() keeps the player it has made; a form
// that has already played stays with its old one.
void frmMessage::setPlayerFactory(PlayerFactory f) { playerFactory() = std::move(f); }

frmMessage::frmMessage(QWidget* parent)
    : FormBase(QStringLiteral("frmMessage"), parent)
{
    setCaption(QStringLiteral("メッセージ設定"));
    build();
    connectEvents();
}

frmMessage::~frmMessage() = default;

// Entry --------------------------------------------------------------------------

void frmMessage::msbShowForm(QWidget* objForm, int iAnsMode, int iCh)
{
    // While this is set, loadChannel leaves the focus alone, so the selections made during opening
    // do not move it about.
    m_loading = true;
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    recompute::messageListLoad();
    // The columns from cType on hold internal values and are shown in debug mode only.
    for (int c = cType; c < kCols; ++c)
        sstMessage->setColumnHidden(c, !gfDebug);
    m_folder = messageFolder();
    setView(false);
    readSheets();

    beginShow(objForm);
    m_ansMode = iAnsMode;
    lblAnsMode->setText(QString::number(iAnsMode));
    // A channel that belongs to one tab opens with just that tab enabled. Without such a tab
    // (negative), the four global answer flags decide which tabs are enabled and which one comes
    // first.
    const msg::Entry e = msg::entryOf(iCh);
    int selected = e.tab;
    std::array<bool, msg::kTabs> enabled{};
    if (e.tab >= 0) {
        enabled[static_cast<size_t>(e.tab)] = true;
    } else {
        const msg::MenuTabs m = msg::menuTabs(gfAnsTrans, gfAnsTree, gfTransOnly, gfAnsOnly);
        enabled = m.enabled;
        selected = m.selected;
    }
    // No tab can be shown, so the form beeps, ends the busy state and closes before any channel is
    // selected.
    if (selected < 0) {
        ui().beep();
        ui().setBusy(false);
        m_ch = 0;
        unloadForm();
        return;
    }
    for (int t = 0; t < msg::kTabs; ++t)
        optMessage[t]->setEnabled(enabled[static_cast<size_t>(t)]);
    setCaption(msg::entryCaption(iCh, gfShowNumber));
    m_treeLevel = e.treeLevel;
    // The tab comes first because selectTab moves to its first listed channel; a channel asked for
    // by the caller must be selected after that, or it would be overwritten.
    selectTab(selected);
    if (iCh != 0)
        selectChannel(iCh);
    // Selecting a channel may already have moved m_folder to the folder of its file, so this shows
    // the folder as it stands now, not necessarily the one read at the start.
    showFolder(m_folder);
    m_loading = false;
    endShow(cmdBack);
}

bool frmMessage::eventFilter(QObject* watched, QEvent* ev)
{
    // The text box takes the focus with its whole text selected.
    if (watched == txtComment && ev->type() == QEvent::FocusIn)
        txtComment->selectAll();
    // The use column is placed again whenever the sheet changes size. Both cases here only add to
    // the event, which still goes on to the base class.
    if (watched == sstMessage && ev->type() == QEvent::Resize)
        placeUseColumn();
    return FormBase::eventFilter(watched, ev);
}

// Playback ends before the use marks are saved. Both calls return at once when there is nothing to
// do, so closing an idle, unchanged form writes no marks.
void frmMessage::saveOnUnload()
{
    stop();
    saveUse();
}

// Sheets -------------------------------------------------------------------------

int frmMessage::rowOf(int ch) const
{
    const auto it = std::find(m_channels.begin(), m_channels.end(), ch);
    return it == m_channels.end() ? -1 : static_cast<int>(it - m_channels.begin());
}

// Rebuilds the rows from the stored messages. m_channels and m_checks must be filled before any
// row is rendered, since rendering looks up the channel by row and its tick by channel. Ticks not
// yet saved are replaced by the stored ones.
void frmMessage::readSheets()
{
    m_rows = msg::readMessages();
    m_channels.clear();
    m_checks.clear();
    for (const auto& [ch, m] : m_rows) {
        m_channels.push_back(ch);
        if (isCheckRow(ch))
            m_checks[ch] = m.use;
    }
    // Filling cells would otherwise send the sheet's change signals as if the user had edited
    // them.
    const QSignalBlocker b(sstMessage);
    sstMessage->setRowCount(static_cast<int>(m_channels.size()));
    // Each file is read once, for its cell and the total; a new row's cells
    // are filled before the sheet holds them, so it sees each cell once.
    m_total = 0;
    for (int r = 0; r < static_cast<int>(m_channels.size()); ++r) {
        const Message& m = m_rows[m_channels[static_cast<size_t>(r)]];
        long ms = 0;
        // A row that already has its cells is updated in place; only rows without cells get new
        // items, which the sheet owns once setItem has taken them.
        if (sstMessage->item(r, 0)) {
            ms = renderRow(r);
        } else {
            std::array<QTableWidgetItem*, kCols> fresh{};
            for (QTableWidgetItem*& i : fresh)
                i = new QTableWidgetItem;
            ms = renderCells(m, [&fresh](int c) { return fresh[static_cast<size_t>(c)]; });
            for (int c = 0; c < kCols; ++c)
                sstMessage->setItem(r, c, fresh[static_cast<size_t>(c)]);
        }
        if (msg::countsInTotal(m))
            m_total += ms;
    }
    lblTotalTime->setText(gfnsFormatMsec(static_cast<int32_t>(m_total), gfDebug));
    listTab();
}

// Needs a row whose cells already exist. The -1 that rowOf gives for an unknown channel is
// accepted and counts as a length of 0.
long frmMessage::renderRow(int row)
{
    if (row < 0)
        return 0;
    return renderCells(m_rows[m_channels[static_cast<size_t>(row)]], [this, row](int c) { return sstMessage->item(row, c); });
}

// Writes one message into the cells that the callback supplies, so the same code serves rows in
// the sheet and new cells not yet in it. Returns the length of the file in milliseconds, which
// readSheets adds to the total.
long frmMessage::renderCells(const Message& m, const std::function<QTableWidgetItem*(int)>& cell)
{
    if (isCheckRow(m.ch)) {
        // The tick comes from m_checks, which holds the user's unsaved choice, and not from m.use.
        // Messages that are not necessary appear in grey but keep their tick.
        cell(cUse)->setText(m_checks[m.ch] ? QStringLiteral("☑") : QStringLiteral("☐"));
        cell(cUse)->setBackground(m.necessary ? QColor(Qt::white) : colourOf(0xC0C0C0));
        cell(cUse)->setForeground(m.necessary ? QColor(Qt::black) : QColor(Qt::gray));
    } else {
        cell(cUse)->setText(gfnsGetMark(m.use));
        cell(cUse)->setBackground(QColor(Qt::white));
    }
    cell(cUse)->setTextAlignment(Qt::AlignCenter);
    // Marks rows with a non-empty kind for the group rule, under a role of its own so that the
    // cell's text is unaffected.
    cell(0)->setData(kGroupRuleRole, !m.kind.isEmpty());
    cell(cCh)->setText(QString::number(m.ch));
    cell(cName)->setText(m.name);
    cell(cComment)->setText(m.comment);
    // A single assignment and a re-read render the file alike: with
    // milliseconds in debug mode, as the total and the file list.
    const QString full = gfnsGetFullPath(m.fileName);
    const long ms = msg::storedLengthMs(m.fileName);
    // Three cases: no file leaves name and length empty; a file with a length above 0 shows it; an
    // assigned file with length 0 or less shows "--:--" on a light red name cell.
    const bool assigned = !m.fileName.isEmpty();
    cell(cFile)->setText(assigned ? gfnsGetFileName(full) : QString());
    cell(cFile)->setBackground(assigned && ms <= 0 ? colourOf(gs::kLightRed) : QColor(Qt::white));
    cell(cLength)->setText(!assigned ? QString() : ms > 0 ? gfnsFormatMsec(static_cast<int32_t>(ms), gfDebug)
                                                          : QStringLiteral("--:--"));
    cell(cType)->setText(QString::number(m.type));
    const bool flags[] = {m.ansTrans, m.ansTree, m.treeAnsOnly, m.transOnly, m.ansOnly, m.operation};
    for (int i = 0; i < 6; ++i)
        cell(cAnsTrans + i)->setText(gfnsGetMark(flags[i]));
    cell(cFullPath)->setText(full);
    cell(cRecTime)->setText(QString::number(ms));
    // Resets the backgrounds but leaves out cFile, whose red warning was set above and would be
    // lost.
    for (int c = cCh; c < kCols; ++c)
        if (c != cFile)
            cell(c)->setBackground(QColor(Qt::white));
    return ms;
}

bool frmMessage::rowListed(int ch) const
{
    const auto it = m_rows.find(ch);
    return it != m_rows.end() && msg::isListed(it->second, m_tab, m_treeLevel, m_ansMode);
}

// Ignored during playback, so the current channel cannot change under a playing file.
void frmMessage::selectTab(int t)
{
    if (m_playing)
        return;
    m_tab = t;
    for (int i = 0; i < msg::kTabs; ++i)
        optMessage[i]->setChecked(i == t);
    listTab();
    // The first listed channel may be the one already current, and selectChannel would then return
    // without loading it; -1 makes it differ. An empty tab passes 0, which loadChannel shows as
    // number 0 and nothing more.
    m_ch = -1;
    selectChannel(m_firstListed);
}

void frmMessage::listTab()
{
    // Hiding the current row moves the grid's cursor; that is no choice of the user.
    const QSignalBlocker b(sstMessage);
    m_firstListed = 0;
    int count = 0;
    for (int r = 0; r < static_cast<int>(m_channels.size()); ++r) {
        const bool listed = rowListed(m_channels[static_cast<size_t>(r)]);
        // Both views hide the same rows, so that they stay lined up.
        sstMessage->setRowHidden(r, !listed);
        sstMsgUse->setRowHidden(r, !listed);
        if (listed && count++ == 0)
            m_firstListed = m_channels[static_cast<size_t>(r)];
    }
    // The height is kept between 1 and 15 rows: an empty tab still gets 1, and 40 listed messages
    // get 15 and scroll.
    m_shownRows = std::clamp(count, 1, 15);
    layoutForm();
}

void frmMessage::selectChannel(int ch)
{
    if (ch == m_ch)
        return;
    m_ch = ch;
    loadChannel();
}

// Brings the text box, file name and file list in line with m_ch. Call it directly to refresh the
// current channel, since selectChannel skips an unchanged one.
void frmMessage::loadChannel()
{
    lblMsgNo->setText(QString::number(std::max(m_ch, 0)));
    const int row = rowOf(m_ch);
    if (m_ch <= 0 || row < 0)
        return;
    {
        // Moving the cursor from code must not come back as a choice of the user; the text box
        // below is blocked likewise so that loading is not taken for typing.
        const QSignalBlocker b(sstMessage);
        sstMessage->setCurrentCell(row, cComment);
    }
    {
        const QSignalBlocker b(txtComment);
        txtComment->setPlainText(m_rows[m_ch].comment);
    }
    // The file list follows the channel's file.
    const QString full = gfnsGetFullPath(m_rows[m_ch].fileName);
    showFileName(full);
    const QFileInfo fi(full);
    if (!full.isEmpty() && (fi.exists() || fi.dir().exists())) {
        // Both sides get a trailing backslash before the comparison, so the same folder written
        // with and without one does not cause a new read.
        if (gfnsAddBackslash(fi.absolutePath()) != gfnsAddBackslash(m_folder))
            showFolder(fi.absolutePath());
        // A list not read yet still holds the last folder's files; the file
        // view picks the channel's file when it reads the list.
        if (!m_listStale) {
            const auto found = lvwFile->findItems(fi.fileName(), Qt::MatchFixedString);
            if (!found.isEmpty())
                lvwFile->setCurrentItem(found.first());
        }
    }
    if (!m_loading)
        gsbSetFocus(chkLinkFile->isChecked() ? static_cast<QWidget*>(lvwFile) : txtComment);
}

// Moves to the next row of the current tab and stays put at the last one. If m_ch has no row,
// rowOf gives -1, which becomes 0 after adding 1, so the search starts at the top.
void frmMessage::nextListedRow()
{
    for (size_t i = static_cast<size_t>(rowOf(m_ch)) + 1; i < m_channels.size(); ++i)
        if (rowListed(m_channels[i])) {
            selectChannel(m_channels[i]);
            return;
        }
}

// Goes back to the first listed channel; if that is already current, it is reloaded so that
// changed contents appear.
void frmMessage::moveAfterSection()
{
    if (m_ch != m_firstListed)
        selectChannel(m_firstListed);
    else
        loadChannel();
}

QString frmMessage::condition(bool fBulk) const { return msg::sectionCondition(m_ch, m_treeLevel, m_ansMode, fBulk); }

void frmMessage::saveUse()
{
    if (!m_useChange)
        return;
    // The complete list of ticked channels is passed, not just the changed ones. Clearing the flag
    // afterwards keeps a second call from saving again.
    std::vector<int> checked;
    for (const auto& [ch, on] : m_checks)
        if (on)
            checked.push_back(ch);
    msg::psbSaveMessageUse(checked);
    m_useChange = false;
}

// Views and the file list ----------------------------------------------------------

void frmMessage::setView(bool fFile)
{
    {
        // The check box is set first because showFolder and loadChannel read it to tell which view
        // is active; blocking its signals keeps this from being handled as a click.
        const QSignalBlocker b(chkLinkFile);
        chkLinkFile->setChecked(fFile);
    }
    sstMessage->setColumnHidden(cFile, !fFile);
    sstMessage->setColumnHidden(cLength, !fFile);
    // The file view's file columns and panel take room from the text, so
    // that the editor still fits the program window.
    sstMessage->setColumnWidth(cComment, fFile ? 210 : 300);
    fraText->setVisible(!fFile);
    fraFile->setVisible(fFile);
    cmdAllFile->setVisible(fFile);
    cmdCard->setVisible(fFile && gfDebug);
    cmdCard->setEnabled(hasScreen(QStringLiteral("frmCard")));
    lblTotalTimeT->setVisible(fFile);
    lblTotalTime->setVisible(fFile);
    cmdReset->setToolTip(fFile ? QStringLiteral("表示されているすべてのメッセージの割り付けをサンプルに戻します。")
                               : QStringLiteral("表示されているすべてのメッセージのメッセージ内容をサンプルに戻します。"));
    cmdDelAll->setToolTip(fFile ? QStringLiteral("表示されているすべてのメッセージの割り付けを解除します。")
                                : QStringLiteral("表示されているすべてのメッセージのメッセージ内容を削除します。"));
    // The list must be current before the channel is selected again, because loadChannel looks up
    // the channel's file in it.
    if (fFile && m_listStale)
        fillFileList();
    if (fFile && m_firstListed) {
        m_ch = -1;
        selectChannel(m_firstListed);
    }
    layoutForm();
}

void frmMessage::showFolder(const QString& sFolder)
{
    const QFileInfo fi(sFolder);
    // A folder that cannot be opened leaves the list on the folder it shows.
    if (const QString error = msg::folderOpenError(sFolder); !error.isEmpty()) {
        ui().messageBox(plainBox(error, MsgIcon::Critical));
        return;
    }
    // Stored as an absolute path with a trailing backslash, so that file names can be appended
    // directly.
    m_folder = gfnsAddBackslash(fi.absoluteFilePath());
    lblPath->setText(m_folder);
    lblPath->setToolTip(m_folder);
    // Reading a folder takes the length of each sound file, so with the file view hidden it is put
    // off until setView shows the list.
    if (chkLinkFile->isChecked())
        fillFileList();
    else
        m_listStale = true;
}

void frmMessage::fillFileList()
{
    m_listStale = false;
    ui().setBusy(true);
    lvwFile->clear();
    for (const msg::SoundFile& f : msg::listSoundFiles(m_folder)) {
        auto* item = new QTreeWidgetItem(lvwFile, {f.name, gfnsFormatMsec(static_cast<int32_t>(f.ms()), gfDebug)});
        item->setData(0, Qt::UserRole, m_folder + f.name);
    }
    // The first file is chosen by default; loadChannel may then move to the channel's own file. An
    // empty folder clears the file name shown.
    if (lvwFile->topLevelItemCount() > 0)
        lvwFile->setCurrentItem(lvwFile->topLevelItem(0));
    else
        showFileName({});
    ui().setBusy(false);
}

// Playback ---------------------------------------------------------------------------

void frmMessage::lock(bool fLocked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{sstMessage, cmdFolder, lvwFile, cmdDeleteFile, cmdSetFile,
                                                      chkLinkFile, cmdAllFile, cmdReset, cmdDelAll, cmdBack, cmdHelp,
                                                      cmdPrint, cmdCard})
        w->setEnabled(!fLocked);
    // The loop enabled cmdCard along with the rest, so its own condition has to be applied again
    // after unlocking.
    if (!fLocked)
        cmdCard->setEnabled(hasScreen(QStringLiteral("frmCard")));
    picMessage->setEnabled(!fLocked);
    cmdPlay->setEnabled(!fLocked);
    cmdStop->setEnabled(true);
    ui().setBusy(fLocked);
}

void frmMessage::play()
{
    QTreeWidgetItem* item = lvwFile->currentItem();
    if (!item) {
        gfniMsgBox(msgno::NoFileChosen);
        return;
    }
    const QString path = m_folder + item->text(0);
    if (!QFileInfo::exists(path)) {
        ui().beep();
        return;
    }
    // The player is made at the first playback and kept, so its signals are connected once and
    // handlers do not pile up.
    if (!m_player) {
        m_player = playerFactory() ? playerFactory()() : std::make_unique<sound::WavePlayer>();
        connect(m_player.get(), &sound::WavePlayer::Done, this, [this] { playbackDone(); });
        connect(m_player.get(), &sound::WavePlayer::StatusUpdate, this, [this] {
            // Updates that arrive after playback has ended are dropped. Reaching the full length
            // also ends it: with a length of 5000, a position of 5000 calls stop().
            if (!m_playing)
                return;
            showPosition();
            if (m_player->Position() >= m_player->Length())
                stop();
        });
    }
    // The controls are locked and m_playing is set before the file opens, so that signals sent
    // during opening or playing are handled as part of this playback.
    lock(true);
    m_playing = true;
    int rc = m_player->Open(path);
    if (rc == 0) {
        lblMsgLength->setText(gfnsFormatMsec(m_player->Length(), true));
        lblMsgPlay->setText(kZeroPosition);
        rc = m_player->Play();
    }
    // rc holds the error of Open, or of Play if opening succeeded; the controls are released
    // before the message box appears.
    if (rc != 0) {
        // No sound device or a file it cannot play: say so and give the editor back.
        m_player->Close();
        m_playing = false;
        lock(false);
        ui().messageBox(MsgBoxRequest{0, QStringLiteral("音声ファイルを再生できません。（エラー %1）").arg(rc), kAppTitle,
                                      MsgIcon::Critical, MsgButtons::Ok, vbOK, vbOK, false});
    }
}

void frmMessage::showFileName(const QString& sPath)
{
    lblFileName->setText(sPath);
    lblFileName->setToolTip(sPath);
}

void frmMessage::showPosition() { lblMsgPlay->setText(gfnsFormatMsec(m_player->Position(), true)); }

// Does nothing unless a file is playing, so it can be called at any time, as on unloading.
void frmMessage::stop()
{
    if (!m_playing)
        return;
    m_player->Stop();
    m_player->Close();
    m_playing = false;
    lock(false);
}

// The player reached the end by itself, so it is closed without a Stop. A Done that comes after
// stop() has finished finds m_playing false and is ignored.
void frmMessage::playbackDone()
{
    if (!m_playing)
        return;
    m_player->Close();
    m_playing = false;
    lock(false);
}

} // namespace mk
