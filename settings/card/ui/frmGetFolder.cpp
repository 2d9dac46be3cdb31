/*
 * Lets the user choose a folder from a tree, create a new one and, in mode 1, see the messages the
 * folder holds; debug mode can also play them. m_path is the current choice: moving the highlight
 * or calling setPath changes it, and folderChange then updates the label and the message list. OK
 * copies m_path to m_result, which mfnsGetFolder returns once exec ends. The tree is read in the
 * background, so m_reveal names the start folder to keep in view until the user moves away. A
 * single player is created at the first playback and stopped whenever the dialog finishes.
 */
#include "card/ui/frmGetFolder.h"

#include "store/FileHelpers.h"
#include "store/ui/Fonts.h"
#include "card/ui/FilePlayer.h"
#include "card/FolderPicker.h"
#include "store/Globals.h"
#include "store/ProgramState.h"
#include "store/ShiftJis.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include <cerrno>

namespace mk {
namespace {

constexpr int tw(int twips) { return twips / 15; }

void refusal(const QString& text)
{
    MsgBoxRequest b;
    b.text = text;
    b.caption = QStringLiteral("フォルダの作成");
    b.icon = MsgIcon::Critical;
    ui().messageBox(b);
}

// The folder list's form of a path: no trailing "/" except at the root.
QString listPath(const QString& p)
{
    QString s = QDir::cleanPath(p);
    // cleanPath turns "/home//a/" into "/home/a". It leaves an empty path empty, which becomes the
    // root here.
    return s.isEmpty() ? QStringLiteral("/") : s;
}

} // namespace

// Hands out the stored function by reference, so that a caller can replace it as well as call it.
frmGetFolder::NameInput& frmGetFolder::nameInput()
{
    // Tests answer in its place; a reset brings back the dialog.
    static ProgramState<NameInput> input(
        NameInput([](const QString& prompt, const QString& title, const QString& value) {
            // A cancelled dialog gives an empty string, which cmdCreate_Click takes as giving up.
            return QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, value);
        }));
    return *input;
}

// Builds the tree at the left and the message frame at the right. The frame starts hidden and
// outside the window's width; mfnsGetFolder brings it in for mode 1.
frmGetFolder::frmGetFolder(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmGetFolder"));
    cmdCreate = new QPushButton(QStringLiteral("フォルダの作成"), this);
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    cmdCreate->setToolTip(QStringLiteral("新しいフォルダの作成"));
    cmdCreate->setGeometry(tw(2520), tw(83), tw(1575), tw(375));
    connect(cmdCreate, &QPushButton::clicked, this, &frmGetFolder::cmdCreate_Click);

    m_model = new QFileSystemModel(this);
    // Lists folders only. Hidden ones are left out, since QDir::Hidden is not among the flags.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QStringLiteral("/"));
    dirFolder = new QTreeView(this);
    dirFolder->setObjectName(QStringLiteral("dirFolder"));
    dirFolder->setModel(m_model);
    // Leaves only column 0, the name, in sight.
    for (int c = 1; c < m_model->columnCount(); ++c)
        dirFolder->hideColumn(c);
    dirFolder->setHeaderHidden(true);
    dirFolder->setGeometry(tw(240), tw(600), tw(3855), tw(3870));
    // The highlighted folder is the chosen one, whether a click, a key or
    // setPath moved the highlight.
    connect(dirFolder->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // setPath sets m_path and calls folderChange itself, so its own move of the highlight is
        // skipped here. An invalid index means there is no current folder, and the last path is
        // kept.
        if (m_settingPath || !i.isValid())
            return;
        // The user has moved the highlight, so the view must no longer be pulled back to the start
        // folder.
        m_reveal.clear();
        m_path = listPath(m_model->filePath(i));
        folderChange();
    });
    // A click opens the folder at once.
    connect(dirFolder, &QTreeView::clicked, this, [this](const QModelIndex& i) { dirFolder->expand(i); });
    // The tree fills in as the folders are read: keep the start folder in
    // sight until then: folders read, rows added above it, and the sort that
    // follows each read all move it.
    const auto revealBelow = [this](const QString& dir) {
        // Reacts to the start folder and to the folders above it. With m_reveal at /home/abc, a
        // read of /home counts, but /home/ab does not, because the comparison uses its form with
        // the separator added.
        if (!m_reveal.isEmpty() && (m_reveal == dir || m_reveal.startsWith(gfnsAddBackslash(dir))))
            revealCurrent();
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, revealBelow);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this, revealBelow](const QModelIndex& parent) { revealBelow(m_model->filePath(parent)); });
    // A layout change does not say which folder was sorted, so each one recentres the view while
    // m_reveal is set.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!m_reveal.isEmpty())
            revealCurrent();
    });

    lblTitle = new QLabel(QStringLiteral("選択フォルダ"), this);
    lblTitle->move(tw(240), tw(4560) - 4);
    lblFolder = new QLabel(this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setFrameShape(QFrame::Panel);
    lblFolder->setFrameShadow(QFrame::Sunken);
    lblFolder->setFont(fixedPitchFont());
    lblFolder->setGeometry(tw(240), tw(4800) - 2, tw(3855), tw(255) + 4);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(tw(600), tw(5280), tw(1335), tw(375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(tw(2400), tw(5280), tw(1335), tw(375));
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // m_result receives a path only here, so leaving by another way returns an empty string.
        m_result = m_path;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });

    fraFolder = new QGroupBox(QStringLiteral("フォルダ情報"), this);
    fraFolder->setObjectName(QStringLiteral("fraFolder"));
    QFont bold = fraFolder->font();
    bold.setBold(true);
    fraFolder->setFont(bold);
    fraFolder->setGeometry(tw(4440), tw(120), tw(5175), tw(5535));
    fraMessage = new QGroupBox(QStringLiteral("メッセージ"), fraFolder);
    // Child widgets inherit the bold font of fraFolder, so the inner frame gets a plain one of its
    // own.
    QFont plain = font();
    plain.setBold(false);
    fraMessage->setFont(plain);
    fraMessage->setGeometry(tw(240), tw(360), tw(4695), tw(4935));
    sstFolderMsg = new QTableWidget(0, 6, fraMessage);
    sstFolderMsg->setObjectName(QStringLiteral("sstFolderMsg"));
    sstFolderMsg->setTabKeyNavigation(false);
    sstFolderMsg->setHorizontalHeaderLabels({QStringLiteral("ch"), QStringLiteral("メッセージ名"), QStringLiteral("時間"),
                                             QStringLiteral("ms"), QStringLiteral("種別"), QStringLiteral("ファイル")});
    sstFolderMsg->verticalHeader()->hide();
    sstFolderMsg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstFolderMsg->setGeometry(tw(240), tw(360), tw(4185), tw(4095));
    sstFolderMsg->setColumnWidth(0, 30);
    sstFolderMsg->setColumnWidth(1, 150);
    sstFolderMsg->setColumnWidth(2, 60);
    // Column 5 carries each row's file path for cmdPlay_Click and stays hidden in debug mode too.
    sstFolderMsg->setColumnHidden(5, true);
    lblTotal = new QLabel(QStringLiteral("総録音時間"), fraMessage);
    lblTotal->move(tw(2040), tw(4590));
    lblTotalTime = new QLabel(QStringLiteral("--:--"), fraMessage);
    lblTotalTime->setObjectName(QStringLiteral("lblTotalTime"));
    lblTotalTime->setAlignment(Qt::AlignCenter);
    lblTotalTime->setFrameShape(QFrame::Panel);
    lblTotalTime->setFrameShadow(QFrame::Sunken);
    lblTotalTime->setFont(fixedPitchFont());
    lblTotalTime->setGeometry(tw(3120), tw(4560), tw(1095), tw(255) + 4);
    cmdPlay = new QPushButton(QStringLiteral("再生"), fraFolder);
    cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    cmdPlay->setToolTip(QStringLiteral("選択したファイルを再生します。"));
    cmdPlay->setGeometry(tw(3480), 0, tw(495), tw(375));
    cmdStop = new QPushButton(QStringLiteral("停止"), fraFolder);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setToolTip(QStringLiteral("メッセージの再生を停止します。"));
    cmdStop->setGeometry(tw(3960), 0, tw(495), tw(375));
    connect(cmdPlay, &QPushButton::clicked, this, &frmGetFolder::cmdPlay_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmGetFolder::cmdStop_Click);
    // Just clear of the frame's caption, the stop button and each other.
    auto timeLabel = [this](const char* name, int x) {
        auto* l = new QLabel(QStringLiteral(" 0:00.000"), fraFolder);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        QFont plain = fixedPitchFont();
        plain.setBold(false);  // not the frame's bold
        l->setFont(plain);
        l->setGeometry(x, tw(120), tw(1095), tw(240) + 2);
        return l;
    };
    // Here x is in pixels. The first label covers 84 to 156 and the second 158 to 230, which
    // leaves one pixel free between them and another before cmdPlay at 232.
    lblMsgPlay = timeLabel("lblMsgPlay", tw(1080) + 12);
    lblMsgLength = timeLabel("lblMsgLength", tw(2280) + 6);
    fraFolder->hide();

    // The width for the tree alone: 16 pixels of margin, 257 of tree and 24 at the right, 297 in
    // all.
    setFixedSize(tw(240 + 3855 + 360), tw(5835) - 10);
}

// Prepares the dialog for one run and blocks until it closes. The result is the chosen path, or an
// empty string if the user left without OK.
QString frmGetFolder::mfnsGetFolder(const QString& sDefault, const QString& sNewFolder, int iIndex)
{
    // Esc and the title bar's close button do not pass through cmdCancel's handler, so the result
    // has to be empty from the start.
    m_result.clear();
    // Must be set before setPath, whose folderChange lists the messages only in mode 1.
    m_mode = iIndex;
    // An empty or missing default folder falls back to gsAppPath.
    const QString start = !sDefault.isEmpty() && gfnfFolderExists(sDefault) ? sDefault : gsAppPath;
    m_newName = sNewFolder;
    setPath(start);
    for (int c = 3; c < 5; ++c)
        sstFolderMsg->setColumnHidden(c, !gfDebug);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdPlay, cmdStop, lblMsgPlay, lblMsgLength})
        w->setVisible(gfDebug);
    // In debug mode one row can be made the active row for playing.
    sstFolderMsg->setSelectionMode(gfDebug ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    sstFolderMsg->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The debug form of the times carries milliseconds.
    sstFolderMsg->setColumnWidth(1, gfDebug ? 110 : 150);
    sstFolderMsg->setColumnWidth(2, gfDebug ? 72 : 60);
    sstFolderMsg->setColumnWidth(3, 50);
    if (m_mode == 1) {
        fraFolder->show();
        cmdCreate->hide();
        // Widens the window to take in the message frame: it ends at 296 + 345 = 641, and 16
        // pixels of margin make 657.
        setFixedSize(fraFolder->geometry().right() + 1 + tw(240), height());
    }
    setWindowTitle(gfShowNumber ? QStringLiteral("15.フォルダの参照") : QStringLiteral("フォルダの参照"));
    exec();
    return m_result;
}

// A new dialog serves each call, so the changes made for mode 1 or debug never have to be undone.
QString frmGetFolder::getFolder(QWidget* owner, const QString& sDefault, const QString& sNewFolder, int iIndex)
{
    frmGetFolder picker(owner);
    return picker.mfnsGetFolder(sDefault, sNewFolder, iIndex);
}

// Makes a folder the current choice from code, for the start folder and for one just created. It
// highlights and opens the folder, keeps it in view while the tree loads, and then refreshes what
// depends on m_path.
void frmGetFolder::setPath(const QString& folder)
{
    m_path = listPath(folder);
    const QModelIndex index = m_model->index(m_path);
    {
        // The flag silences the currentChanged handler only within this block, so later moves by
        // the user are handled again.
        const QScopedValueRollback guard(m_settingPath, true);
        dirFolder->setCurrentIndex(index);
    }
    dirFolder->expand(index);
    // Set after the highlight has moved, and kept until the user picks another folder.
    m_reveal = m_path;
    revealCurrent();
    folderChange();
}

void frmGetFolder::revealCurrent()
{
    dirFolder->scrollTo(dirFolder->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void frmGetFolder::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once laid out, and again when the folder list has been sorted.
    revealCurrent();
    // Runs when control is back in the event loop, after the events already waiting. The user may
    // have moved on by then, hence the test of m_reveal.
    QTimer::singleShot(0, this, [this] {
        if (!m_reveal.isEmpty())
            revealCurrent();
    });
}

// Brings the display into line with m_path, and must be called after each change to it. The
// tooltip carries the whole path, since the label shows only what gfnsLeftB returns for 45.
void frmGetFolder::folderChange()
{
    lblFolder->setText(gfnsLeftB(m_path, 45));
    lblFolder->setToolTip(m_path);
    if (m_mode == 1)
        showMessages();
}

// Reads the folder again and refills the table, reusing its rows. It also decides whether OK can
// be pressed, which in mode 1 depends on the total recording time.
void frmGetFolder::showMessages()
{
    const card::FolderMessages list = card::folderMessages(m_path);
    sstFolderMsg->setUpdatesEnabled(false);
    sstFolderMsg->setRowCount(int(list.rows.size()));
    for (int r = 0; r < int(list.rows.size()); ++r) {
        const card::FolderMessage& m = list.rows[size_t(r)];
        // The six entries follow the column order of the table, with the path last. Both time
        // columns stay blank for a hidden row or a missing folder.
        const QStringList cells = {QString::number(m.ch),
                                   m.name,
                                   list.folderExists && !m.hidden ? gfnsFormatMsec(m.ms, gfDebug) : QString(),
                                   list.folderExists && !m.hidden ? QString::number(m.ms) : QString(),
                                   QString::number(m.type),
                                   m.path};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setForeground(QColor(128, 128, 128));
            if (m.kindRow) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The table takes ownership of the new item and deletes the one it replaces.
            sstFolderMsg->setItem(r, c, item);
        }
        // Set for each row, hidden or not, because a reused row keeps its state from the previous
        // folder.
        sstFolderMsg->setRowHidden(r, m.hidden);
    }
    sstFolderMsg->setUpdatesEnabled(true);
    lblTotalTime->setText(list.folderExists ? gfnsFormatMsec(list.totalMs, gfDebug) : QStringLiteral("--:--"));
    // A folder with no recording time cannot be chosen. This comes before the focus is set,
    // because a disabled button cannot take it.
    cmdOK->setEnabled(list.totalMs != 0);
    // Someone walking the tree with the keys keeps walking it.
    if (!dirFolder->hasFocus())
        gsbSetFocus(list.totalMs != 0 ? cmdOK : cmdCancel);
}

// Asks for a name until one passes the check or the input comes back empty, then creates the
// folder inside m_path and selects it.
void frmGetFolder::cmdCreate_Click()
{
    const QString parent = gfnsAddBackslash(m_path);
    QString name = card::suggestFolderName(parent, m_newName.isEmpty() ? QStringLiteral("新しいフォルダ") : m_newName);
    for (;;) {
        const QString typed = nameInput()(QStringLiteral("フォルダ名を入力してください。"), QStringLiteral("フォルダの作成"), name);
        if (typed.isEmpty())
            return;
        // Keeps the refused text, so that the next prompt opens with it for correction.
        name = typed;
        const card::FolderNameCheck check = card::checkFolderName(parent, name);
        if (check == card::FolderNameCheck::Ok)
            break;
        // An Empty result asks again without a message; other refusals are explained first.
        if (check != card::FolderNameCheck::Empty)
            refusal(card::folderNameMessage(check, parent + name));
    }
    // mkdir creates one level only, so the parent folder must still exist.
    if (!QDir().mkdir(parent + name)) {
        MsgBoxRequest b;
        // The number shown is errno, which other calls may overwrite, so keep new ones out from
        // between mkdir and this line.
        b.text = QStringLiteral("フォルダの作成に失敗しました。(%1)").arg(errno);
        b.caption = windowTitle();
        b.icon = MsgIcon::Critical;
        ui().messageBox(b);
        return;
    }
    // setPath highlights the new folder and updates the label, just as for the start folder.
    setPath(parent + name);
}

void frmGetFolder::cmdPlay_Click()
{
    const int row = sstFolderMsg->currentRow();
    // currentRow is -1 when no row is active. That case, a missing item and an empty path all end
    // in the beep below.
    const QTableWidgetItem* item = row >= 0 ? sstFolderMsg->item(row, 5) : nullptr;
    const QString file = item ? item->text() : QString();
    if (file.isEmpty() || !gfnfFileExists(file)) {
        ui().beep();
        return;
    }
    // The player is created once and used again. The connections belong in this block, because
    // repeating them at each playback would run the handlers several times.
    if (!m_player) {
        m_player = card::newFilePlayer(this);
        connect(m_player, &sound::WavePlayer::Done, this, &frmGetFolder::playerDone);
        connect(m_player, &sound::WavePlayer::StatusUpdate, this, [this] {
            lblMsgPlay->setText(gfnsFormatMsec(m_player->Position(), true));
            // Reaching the end counts as a stop, which closes the player and sets the buttons
            // back.
            if (m_player->Position() >= m_player->Length())
                cmdStop_Click();
        });
    }
    // A result other than 0 is an error code. It is shown, and the buttons stay as they were.
    if (const int r = card::startFile(*m_player, file); r != 0) {
        card::showFilePlayError(r, windowTitle());
        return;
    }
    cmdStop->setEnabled(true);
    cmdPlay->setEnabled(false);
    lblMsgLength->setText(gfnsFormatMsec(m_player->Length(), true));
}

// Ends playback and resets the buttons through playerDone. Before the first playback there is no
// player and nothing happens, so done can call it regardless.
void frmGetFolder::cmdStop_Click()
{
    if (!m_player)
        return;
    m_player->Stop();
    m_player->Close();
    playerDone();
}

void frmGetFolder::playerDone()
{
    // A call that arrives while the player is still playing must not close it or release the Play
    // button.
    if (m_player && m_player->Mode() == sound::WaveFilePlayer::kModePlaying)
        return;
    // Needed when the Done signal leads here, since cmdStop_Click has already closed the player on
    // its own path.
    if (m_player)
        m_player->Close();
    cmdPlay->setEnabled(true);
    cmdStop->setEnabled(true);
}

// QDialog passes through done for OK, Cancel, Esc and the close button alike, so playback ends
// whichever way the dialog is left.
void frmGetFolder::done(int r)
{
    cmdStop_Click();
    QDialog::done(r);
}

} // namespace mk
