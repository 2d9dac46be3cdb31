// The card screen's card name editor, its message tab (channel, folder and
// file list) and its two players.
#include "card/ui/frmCard.h"

#include "card/CardPlay.h"
#include "store/FileHelpers.h"
#include "card/ui/FilePlayer.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/Numbers.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/WaveFile.h"
#include "sound/WavePlayer.h"
#include "store/ui/WindowHelpers.h"
#include "card/ui/frmGetFolder.h"
#include "card/ui/frmCardLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>

namespace mk {

using namespace card;

// --- card name, channel, folder and card playback ----------------------------------------------

void frmCard::chkCardName_Click()
{
    // The toggle already has its new state here: checked opens the editor with the current name,
    // unchecked ends the edit and may write it.
    if (chkCardName->isChecked()) {
        txtCardName->setText(m_cardName);
        txtCardName->show();
        txtCardName->selectAll();
        gsbSetFocus(txtCardName);
        return;
    }
    // Hiding the box moves the focus away from it: take the name first.
    const QString name = txtCardName->text();
    txtCardName->hide();
    // An untouched name costs no card write. cancelCardNameEdit relies on this too: it puts the
    // old name back and then comes through here.
    if (name == m_cardName)
        return;
    setEnabled(false);
    ui().setBusy(true);
    m_engine->writeCardName(name);
    ui().setBusy(false);
    setEnabled(true);
    // m_cardName is not set here; the forced refresh reads the name back, so the label shows what
    // the card holds.
    if (isVisible())
        cmdRefresh_Click();
}

void frmCard::txtCardName_LostFocus()
{
    QWidget* now = QApplication::focusWidget();
    // Clicking 編集 to finish moves the focus there before the click is handled. Cancelling at that
    // moment would throw away the typed name that chkCardName_Click is about to write.
    if (now != chkCardName)
        cancelCardNameEdit(now);
}

void frmCard::chkCardName_LostFocus()
{
    QWidget* now = QApplication::focusWidget();
    if (now != txtCardName)
        cancelCardNameEdit(now);
}

void frmCard::cancelCardNameEdit(QWidget* focusedNow)
{
    if (!chkCardName->isChecked())
        return;
    txtCardName->hide();
    if (!focusedNow)
        return;  // nowhere to tell: the box only goes
    // The old name must be in the box before the handler runs, or the abandoned text would be
    // written to the card. setChecked does not emit clicked, so the handler is called directly.
    txtCardName->setText(m_cardName);
    chkCardName->setChecked(false);
    chkCardName_Click();
}

void frmCard::selectChannel(int n)
{
    m_channel = n;
    channelChanged();
}

void frmCard::channelChanged()
{
    lblMsgNo->setText(QString::number(m_channel));
    const int n = m_channel;
    // No channel, or one past the list: the play buttons go off, while the texts and m_channelName
    // stay those of the last channel shown.
    if (n <= 0 || n > int(m_messages.size())) {
        cmdPlay[0]->setEnabled(false);
        cmdStop[0]->setEnabled(false);
        return;
    }
    // The same rule as in psbSetCardState, repeated because the channel can change without a
    // change of state.
    cmdPlay[0]->setEnabled(m_state == CardState::Usable);
    cmdStop[0]->setEnabled(m_state == CardState::Usable || m_state == CardState::Busy);
    // Channels count from 1 and rows from 0, so channel 1 is row 0. This needs the channel numbers
    // in tblMessage to run without gaps.
    sstCardMsg->selectRow(n - 1);
    const MessageRow& row = m_messages[size_t(n - 1)];
    m_comment = row.text;
    txtComment->setPlainText(row.text);
    optSingle[0]->setText(u'[' + row.name + QStringLiteral("]に音声ﾌｧｲﾙを書き込む"));
    optSingle[1]->setText(u'[' + row.name + QStringLiteral("]を消去する"));
    for (QRadioButton* r : optSingle)
        r->adjustSize();
    m_channelName = row.name;
    if (tabMessage->currentIndex() == 0)
        gsbSetFocus(lvwFile);
}

void frmCard::cmdFolder_Click()
{
    const QString folder = ui().folderName(QStringLiteral("フォルダを選択してください。"), lblPath->text());
    // An empty answer means no folder was chosen; the list stays as it is.
    if (folder.isEmpty())
        return;
    lblPath->setText(gfnsAddBackslash(folder));
    fleFile_PathChange();
}

void frmCard::fleFile_PathChange()
{
    QString path = gfnsAddBackslash(lblPath->text());
    if (const QFileInfo folder(path); !folder.isDir() || !folder.isReadable()) {
        // A folder that cannot be listed: say why and keep the one shown before.
        MsgBoxRequest b;
        // EACCES covers a path that exists but is no folder or cannot be read, ENOENT one that is
        // missing.
        b.text = QString::fromLocal8Bit(std::strerror(folder.exists() ? EACCES : ENOENT));
        b.caption = caption();
        b.icon = MsgIcon::Critical;
        ui().messageBox(b);
        // Before any folder has been listed there is none to go back to, so the program's own path
        // is used.
        path = m_listedFolder.isEmpty() ? gsAppPath : m_listedFolder;
        lblPath->setText(path);
    }
    m_listedFolder = path;
    lblPath->setToolTip(path);
    lvwFile->clear();
    // QDir name filters ignore case by default, so a file ending in .WAV is listed too.
    const QStringList files = QDir(path).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        const long samples = gfnlGetWaveLength(path + f);
        if (samples <= 0)
            continue;
        // Eight samples make a millisecond here: 16000 samples show as 2000 ms. The full path is
        // kept in the item, where selectedFile reads it. Files without a positive length were
        // skipped above.
        auto* item = new QTreeWidgetItem(lvwFile, {f, gfnsFormatMsec(std::int32_t(samples / 8), gfDebug)});
        item->setData(0, Qt::UserRole, path + f);
    }
    if (lvwFile->topLevelItemCount() > 0)
        lvwFile->setCurrentItem(lvwFile->topLevelItem(0));
    lblFileName->setText(lvwFile->topLevelItemCount() > 0 ? path + lvwFile->topLevelItem(0)->text(0) : QString());
}

// The player is made on first use, and its signals are connected in the same branch so that they
// are connected once. Reaching the end of the file takes the same route as pressing stop.
mk::sound::WavePlayer* frmCard::player()
{
    if (!m_player) {
        m_player = newFilePlayer(this);
        connect(m_player, &mk::sound::WavePlayer::Done, this, &frmCard::playerDone);
        connect(m_player, &mk::sound::WavePlayer::StatusUpdate, this, [this] {
            lblMsgPlay->setText(gfnsFormatMsec(m_player->Position(), true));
            if (m_player->Position() >= m_player->Length())
                cmdStop_Click(1);
        });
    }
    return m_player;
}

void frmCard::playerDone()
{
    // Runs from the Done signal and directly from cmdStop_Click. A player that is still playing is
    // left alone.
    if (!m_player || m_player->Mode() == mk::sound::WaveFilePlayer::kModePlaying)
        return;
    m_player->Stop();
    m_player->Close();
    cmdStop[2]->hide();
    cmdPlay[1]->setEnabled(true);
    // During a card refresh the state belongs to psbRefreshCard, which sets it after the read.
    if (!m_refreshStopsFile)
        psbSetCardState(CardState::Usable);
    m_refreshStopsFile = false;
}

void frmCard::cmdPlay_Click(int index)
{
    if (index == 1) {
        if (lvwFile->topLevelItemCount() == 0) {
            gfniMsgBox(msgno::NoFileChosen);
            return;
        }
        const QString file = selectedFile();
        if (!gfnfFileExists(file)) {
            ui().beep();
            return;
        }
        // Busy is set after a successful start, so a file that will not play leaves the controls
        // as they were.
        if (const int r = startFile(*player(), file); r != 0) {
            showFilePlayError(r, caption());
            return;
        }
        psbSetCardState(CardState::Busy);
        // These lines must follow the Busy state, which has just enabled the card's stop button
        // and disabled the file's.
        cmdStop[0]->setEnabled(false);
        cmdPlay[1]->setEnabled(false);
        cmdStop[1]->setEnabled(true);
        lblMsgLength->setText(gfnsFormatMsec(m_player->Length(), true));
        // The frame that holds the stop button is disabled now: its copy floats above.
        cmdStop[2]->setGeometry(QRect(cmdStop[1]->mapTo(this, QPoint(0, 0)), cmdStop[1]->size()));
        cmdStop[2]->setText(cmdStop[1]->text());
        cmdStop[2]->raise();
        cmdStop[2]->show();
        cmdStop[2]->setEnabled(true);
        gsbSetFocus(cmdStop[2]);
        return;
    }
    if (index != 0)
        return;
    const int ch = m_channel;
    // Catches an invalid channel as well as an empty one, since selectedRecordedMs returns 0 for
    // both.
    if (selectedRecordedMs() <= 0) {
        ui().beep();
        return;
    }
    const short speed = gfDebug ? short(cboSpeed->currentData().toInt()) : short(100);
    // Entry i is the length of channel i + 1. ch was copied above because p.select moves m_channel
    // during playback.
    std::vector<std::int32_t> lengths;
    for (const MessageRow& row : m_messages)
        lengths.push_back(row.recordedMs);
    // The control runs the host's events while it plays: the screen may go meanwhile.
    const QPointer<frmCard> self(this);
    psbSetCardState(CardState::Busy);
    CardPlayer p;
    p.play = [&](int n) -> std::int32_t {
        gsbSetFocus(cmdStop[0]);
        m_cardPlay = CardPlay::Playing;
        const qint32 r = pldMK586ENL->PlayMessage(short(n), speed);
        // self turns null if the screen is destroyed inside PlayMessage; after that no member may
        // be used, and 0 reports no error.
        return self ? r : 0;
    };
    // self is tested first, so m_cardPlay is not read from a destroyed screen.
    p.stopped = [&] { return !self || m_cardPlay == CardPlay::Stopped; };
    p.select = [&](int n) { selectChannel(n); };
    p.error = [&](std::int32_t r) { m_engine->showCardError(r, QStringLiteral("再生中にエラーが発生しました。"), true); };
    playCardMessages(ch, gfDebug && chkSequential->isChecked(), lengths, p);
    if (self) {
        m_cardPlay = CardPlay::Idle;
        psbSetCardState(CardState::Usable);
    }
}

void frmCard::cmdStop_Click(int index)
{
    // Button 2 is the floating copy of button 1, so both stop the file player.
    if (index == 1 || index == 2) {
        if (m_player && m_player->Mode() != mk::sound::WaveFilePlayer::kModeNotReady) {
            m_player->Stop();
            playerDone();
        }
        return;
    }
    if (index != 0)
        return;
    // This can run while cmdPlay_Click is still waiting inside PlayMessage. The Stopped mark is
    // what p.stopped sees there.
    const qint32 r = pldMK586ENL->StopMessage();
    m_cardPlay = CardPlay::Stopped;
    if (r != 0 && gfDebug)
        m_engine->showCardError(r, QStringLiteral("再生停止中にエラーが発生しました。"), false);
}

int frmCard::selectedChannel() const { return m_channel; }

QString frmCard::selectedMessageName() const { return m_channelName; }

std::int32_t frmCard::selectedRecordedMs() const
{
    const int n = m_channel;
    // Gives 0 for no channel, for one out of range and for one with nothing recorded.
    return n > 0 && n <= int(m_messages.size()) ? m_messages[size_t(n - 1)].recordedMs : 0;
}

QString frmCard::selectedFile() const
{
    const QTreeWidgetItem* item = lvwFile->currentItem();
    // No current item gives an empty string.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString frmCard::pickFolder(int iIndex)
{
    return frmGetFolder::getFolder(this, gsAppPath, QStringLiteral("新しいフォルダ"), iIndex);
}

} // namespace mk
