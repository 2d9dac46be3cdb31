#include "frmMessage.h"

#include "AppPath.h"
#include "Caption.h"
#include "Database.h"
#include "DerivedFlags.h"
#include "FileHelpers.h"
#include "FolderBrowse.h"
#include "FormHelpers.h"
#include "Globals.h"
#include "GroupRule.h"
#include "HtmlHelp.h"
#include "MessageFolder.h"
#include "MsgBox.h"
#include "PlainBox.h"
#include "SettingData.h"
#include "SettingState.h"
#include "UiPort.h"
#include "Vocabulary.h"
#include "WavePlayer.h"
#include "WaveFile.h"
#include "WindowHelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QDir>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

namespace mk {
namespace {

using msg::Message;

enum Col { cUse = 0, cCh, cName, cComment, cFile, cLength, cType, cAnsTrans, cAnsTree, cTreeAnsOnly, cTransOnly, cAnsOnly,
           cOperation, cFullPath, cRecTime, kCols };

frmMessage::PlayerFactory& playerFactory()
{
    static frmMessage::PlayerFactory f;
    return f;
}

const char* const kTabCaptions[msg::kTabs] = {"共通", "選択転送", "ツリー転送", "応答専用", "呼出案内", "着信案内"};

const QString kZeroPosition = QStringLiteral(" 0:00.000");

bool isCheckRow(int ch) { return (ch >= 1 && ch <= 10) || (ch >= 81 && ch <= 89); }

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tip = {})
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setToolTip(tip);
    return b;
}

} // namespace

void frmMessage::setPlayerFactory(PlayerFactory f) { playerFactory() = std::move(f); }

frmMessage::frmMessage(QWidget* parent)
    : FormBase(QStringLiteral("frmMessage"), parent)
{
    setCaption(QStringLiteral("メッセージ設定"));
    build();
    connectEvents();
}

frmMessage::~frmMessage() = default;

void frmMessage::build()
{
    picMessage = named(new QWidget(this), QStringLiteral("picMessage"));
    picMessage->setGeometry(12, 6, 6 * 96, 30);
    for (int t = 0; t < msg::kTabs; ++t) {
        optMessage[t] = named(new QPushButton(QString::fromUtf8(kTabCaptions[t]), picMessage), indexed("optMessage", t));
        optMessage[t]->setCheckable(true);
        optMessage[t]->setGeometry(t * 96, 0, 92, 28);
    }
    sstMessage = named(new QTableWidget(0, kCols, this), QStringLiteral("sstMessage"));
    sstMessage->setToolTip(QStringLiteral("登録するメッセージを選択してください。"));
    sstMessage->setHorizontalHeaderLabels({QStringLiteral("使用"), QStringLiteral("ch"), QStringLiteral("メッセージ名"),
                                           QStringLiteral("メッセージ内容"), QStringLiteral("音声ファイル"),
                                           QStringLiteral("録音時間"), QStringLiteral("Type"),
                                           QStringLiteral("応答後転送"), QStringLiteral("ツリー応答"),
                                           QStringLiteral("ツリー応答専用"), QStringLiteral("無条件転送"),
                                           QStringLiteral("応答専用"), QStringLiteral("設置時転送"),
                                           QStringLiteral("FileName"), QStringLiteral("RecTime")});
    sstMessage->verticalHeader()->hide();
    sstMessage->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sstMessage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstMessage->setSelectionBehavior(QAbstractItemView::SelectRows);
    sstMessage->setSelectionMode(QAbstractItemView::SingleSelection);
    sstMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int widths[kCols] = {40, 36, 150, 300, 130, 64, 40, 40, 40, 40, 40, 40, 40, 200, 60};
    for (int c = 0; c < kCols; ++c)
        sstMessage->setColumnWidth(c, widths[c]);
    sstMessage->verticalHeader()->setDefaultSectionSize(22);
    sstMessage->setItemDelegate(new GroupRuleDelegate(sstMessage));
    sstMessage->installEventFilter(this);

    // The use column stays put when the raw columns of debug mode scroll
    // sideways: a second view of the same rows lies over it.
    sstMsgUse = named(new QTableView(sstMessage), QStringLiteral("sstMsgUse"));
    sstMsgUse->setModel(sstMessage->model());
    sstMsgUse->setSelectionModel(sstMessage->selectionModel());
    sstMsgUse->setFocusPolicy(Qt::NoFocus);
    sstMsgUse->setItemDelegate(sstMessage->itemDelegate());
    sstMsgUse->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstMsgUse->setSelectionBehavior(QAbstractItemView::SelectRows);
    sstMsgUse->verticalHeader()->hide();
    sstMsgUse->verticalHeader()->setDefaultSectionSize(22);
    sstMsgUse->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sstMsgUse->setFrameShape(QFrame::NoFrame);
    sstMsgUse->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstMsgUse->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstMsgUse->setColumnWidth(cUse, widths[cUse]);
    for (int c = cUse + 1; c < kCols; ++c)
        sstMsgUse->setColumnHidden(c, true);
    connect(sstMessage->verticalScrollBar(), &QScrollBar::valueChanged, sstMsgUse->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(sstMsgUse->verticalScrollBar(), &QScrollBar::valueChanged, sstMessage->verticalScrollBar(),
            &QScrollBar::setValue);

    fraText = named(new QGroupBox(QStringLiteral("登録"), this), QStringLiteral("fraSet_0"));
    label(fraText, QStringLiteral("lblComment"), QStringLiteral("メッセージ内容"), 12, 22, 120);
    txtComment = named(new QPlainTextEdit(fraText), QStringLiteral("txtComment"));
    txtComment->setToolTip(QStringLiteral("メッセージ内容を入力してください。"));
    txtComment->setGeometry(12, 46, 276, 200);
    txtComment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cmdSetText = button(fraText, QStringLiteral("cmdSet_0"), QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"));
    cmdDeleteText = button(fraText, QStringLiteral("cmdDelete_0"), QStringLiteral("削除"), QStringLiteral("登録内容を削除します。"));
    cmdDeleteText->setGeometry(80, 256, 100, 30);
    cmdSetText->setGeometry(188, 256, 100, 30);
    fraText->resize(300, 298);

    fraFile = named(new QGroupBox(QStringLiteral("登録"), this), QStringLiteral("fraSet_1"));
    label(fraFile, QStringLiteral("Label1"), QStringLiteral("割り付けファイル(*.wav)"), 12, 22, 200);
    lblPath = label(fraFile, QStringLiteral("lblPath"), {}, 12, 46, 210);
    lblPath->setFrameShape(QFrame::Panel);
    lblPath->setFrameShadow(QFrame::Sunken);
    cmdFolder = button(fraFile, QStringLiteral("cmdFolder"), QStringLiteral("参照"), QStringLiteral("フォルダを選択します。"));
    cmdFolder->setGeometry(228, 44, 60, 26);
    lvwFile = named(new QTreeWidget(fraFile), QStringLiteral("lvwFile"));
    lvwFile->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("録音時間")});
    lvwFile->setRootIsDecorated(false);
    lvwFile->setColumnWidth(0, 180);
    lvwFile->setGeometry(12, 76, 276, 170);
    auto* hint = label(fraFile, QStringLiteral("lblFileHint"),
                       QStringLiteral("※ファイル形式は’u-Law\n　8,000Hz 8ﾋﾞｯﾄ ﾓﾉﾗﾙ’\n　のみ有効です。"), 12, 250, 170, 54);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    cmdPlay = button(fraFile, QStringLiteral("cmdPlay"), QStringLiteral("▶ 再生"), QStringLiteral("選択したファイルを再生します。"));
    cmdStop = button(fraFile, QStringLiteral("cmdStop"), QStringLiteral("■ 停止"), QStringLiteral("メッセージの再生を停止します。"));
    cmdPlay->setGeometry(188, 252, 100, 26);
    cmdStop->setGeometry(188, 280, 100, 26);
    // Debug mode puts the playback position and length under the hint.
    const int debugRow = gfDebug ? 28 : 0;
    lblMsgPlay = label(fraFile, QStringLiteral("lblMsgPlay"), kZeroPosition, 80, 310, 100, 22);
    lblMsgLength = label(fraFile, QStringLiteral("lblMsgLength"), kZeroPosition, 188, 310, 100, 22);
    for (QLabel* l : {lblMsgPlay, lblMsgLength}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setVisible(gfDebug);
    }
    cmdDeleteFile = button(fraFile, QStringLiteral("cmdDelete_1"), QStringLiteral("解除"), QStringLiteral("登録内容を削除します。"));
    cmdSetFile = button(fraFile, QStringLiteral("cmdSet_1"), QStringLiteral("割り付け"), QStringLiteral("入力内容を登録します。"));
    cmdDeleteFile->setGeometry(80, 314 + debugRow, 100, 30);
    cmdSetFile->setGeometry(188, 314 + debugRow, 100, 30);
    fraFile->resize(300, 356 + debugRow);

    chkLinkFile = named(new QCheckBox(QStringLiteral("音声ファイル\nの割り付け ＞"), this), QStringLiteral("chkLinkFile"));
    cmdAllFile = button(this, QStringLiteral("cmdAllFile"), QStringLiteral("一括割り付け"),
                        QStringLiteral("選択されているフォルダ内の音声ファイルを一括で割り付けます。"));
    cmdReset = button(this, QStringLiteral("cmdReset"), QStringLiteral("すべてｻﾝﾌﾟﾙ\nに戻す"));
    cmdDelAll = button(this, QStringLiteral("cmdDelAll"), QStringLiteral("すべて削除"));
    cmdPrint = button(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), QStringLiteral("メッセージ一覧表を印刷します。"));
    cmdHelp = button(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = button(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"));
    cmdCard = button(this, QStringLiteral("cmdCard"), QStringLiteral("カードに\n書き込み"));
    cmdCard->setVisible(false);
    lblTotalTimeT = label(this, QStringLiteral("lblTotalTimeT"), QStringLiteral("総録音時間"), 0, 0, 80);
    lblTotalTime = label(this, QStringLiteral("lblTotalTime"), {}, 0, 0, gfDebug ? 110 : 80);
    lblAnsMode = label(this, QStringLiteral("lblAnsMode"), QStringLiteral("0"), 0, 0, 30);
    lblMsgNo = label(this, QStringLiteral("lblMsgNo"), QStringLiteral("0"), 0, 0, 30);
    lblFileName = label(this, QStringLiteral("lblFileName"), {}, 0, 0, 300);
    for (QLabel* l : {lblAnsMode, lblMsgNo, lblFileName}) {
        l->setFrameShape(QFrame::Box);
        l->setVisible(gfDebug);
    }
    lblTotalTime->setFrameShape(QFrame::Panel);
    lblTotalTime->setFrameShadow(QFrame::Sunken);
    lblTotalTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void frmMessage::connectEvents()
{
    for (int t = 0; t < msg::kTabs; ++t)
        connect(optMessage[t], &QPushButton::clicked, this, [this, t] { selectTab(t); });
    connect(sstMsgUse, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit sstMessage->cellClicked(index.row(), cUse); });
    connect(sstMessage, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (row < 0 || row >= static_cast<int>(m_channels.size()))
            return;
        const int ch = m_channels[static_cast<size_t>(row)];
        // The frozen use column: a check box the user may change toggles.
        if (col == cUse && isCheckRow(ch) && m_rows[ch].necessary) {
            m_checks[ch] = !m_checks[ch];
            m_useChange = true;
            renderRow(row);
        }
        selectChannel(ch);
    });
    // The keyboard moves the current channel as the mouse does.
    connect(sstMessage, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(m_channels.size()))
            selectChannel(m_channels[static_cast<size_t>(row)]);
    });
    txtComment->installEventFilter(this);
    connect(txtComment, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtComment->toPlainText();
        const msg::TextFilter f = msg::limitMessageText(text);
        if (f.text == text)
            return;
        ui().beep();
        QTextCursor cur = txtComment->textCursor();
        const int pos = std::min(cur.position(), static_cast<int>(f.text.size()));
        const QSignalBlocker b(txtComment);
        txtComment->setPlainText(f.text);
        cur = txtComment->textCursor();
        cur.setPosition(pos);
        txtComment->setTextCursor(cur);
    });
    connect(cmdSetText, &QPushButton::clicked, this, [this] {
        const QString text = msg::limitMessageText(txtComment->toPlainText()).text.trimmed();
        if (m_ch == 0)
            return ui().beep();
        if (text.isEmpty()) {
            gfniMsgBox(105);
        } else if (msg::pfnfSetMessageData(m_ch, text, {}, false)) {
            m_rows[m_ch].comment = text;
            renderRow(rowOf(m_ch));
            if (m_ansMode == 0)
                nextListedRow();
        }
        gsbSetFocus(txtComment);
    });
    connect(cmdDeleteText, &QPushButton::clicked, this, [this] {
        if (m_ch == 0 || m_rows[m_ch].comment.isEmpty())
            ui().beep();
        else if (msg::pfnfDelMessageData(m_ch, false)) {
            m_rows[m_ch].comment.clear();
            renderRow(rowOf(m_ch));
            loadChannel();
        }
        gsbSetFocus(txtComment);
    });
    connect(chkLinkFile, &QCheckBox::clicked, this, [this](bool on) { setView(on); });
    connect(cmdFolder, &QPushButton::clicked, this, [this] {
        const QString f = gfnsBrowseForFolder(QStringLiteral("フォルダを選択してください。"), m_folder, 1, 0);
        if (f.isEmpty())
            return;
        showFolder(f);
        // The card screen and the next visit start where the user went.
        if (gfnsAddBackslash(f) == m_folder)
            lastMessageFolder() = m_folder;
    });
    connect(lvwFile, &QTreeWidget::itemClicked, this, [this] { stop(); });
    connect(lvwFile, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            showFileName(item->data(0, Qt::UserRole).toString());
    });
    connect(cmdSetFile, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = lvwFile->currentItem();
        if (!item) {
            gfniMsgBox(106);
            return;
        }
        if (m_ch == 0)
            return ui().beep();
        const QString path = gfnsAddBackslash(m_folder) + item->text(0);
        if (msg::pfnfSetMessageData(m_ch, {}, path, true)) {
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
    });
    connect(cmdDeleteFile, &QPushButton::clicked, this, [this] {
        if (m_ch == 0 || m_rows[m_ch].fileName.isEmpty()) {
            ui().beep();
        } else if (msg::pfnfDelMessageData(m_ch, true)) {
            if (msg::countsInTotal(m_rows[m_ch]))
                m_total -= msg::storedLengthMs(m_rows[m_ch].fileName);
            m_rows[m_ch].fileName.clear();
            renderRow(rowOf(m_ch));
            lblTotalTime->setText(gfnsFormatMsec(static_cast<int32_t>(m_total), gfDebug));
            loadChannel();
        }
        gsbSetFocus(lvwFile);
    });
    connect(cmdAllFile, &QPushButton::clicked, this, [this] {
        if (gfniMsgBox(17) != vbYes)
            return;
        saveUse();
        msg::assignNumberedFiles(m_folder, condition(true));
        readSheets();
        moveAfterSection();
    });
    connect(cmdDelAll, &QPushButton::clicked, this, [this] {
        const bool file = chkLinkFile->isChecked();
        if (gfniMsgBox(file ? 32 : 16) != vbYes)
            return;
        saveUse();
        msg::deleteSection(condition(false), file);
        readSheets();
        moveAfterSection();
    });
    connect(cmdReset, &QPushButton::clicked, this, [this] {
        const bool file = chkLinkFile->isChecked();
        if (gfniMsgBox(15, file ? QStringLiteral("割り付け") : QStringLiteral("メッセージ内容")) != vbYes)
            return;
        saveUse();
        msg::resetSection(condition(false), file);
        readSheets();
        moveAfterSection();
    });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        saveUse();
        gsbPrint(26, msg::printNumber(m_tab));
    });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), 24); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    // Writes one message to the card: the card screen does it through the
    // card control it hosts, and calls back here when it closes.
    connect(cmdCard, &QPushButton::clicked, this, [this] { openScreen(QStringLiteral("frmCard"), this, {4}); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { play(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { stop(); });
}

// Entry --------------------------------------------------------------------------

void frmMessage::msbShowForm(QWidget* objForm, int iAnsMode, int iCh)
{
    m_loading = true;
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    recompute::messageListLoad();
    for (int c = cType; c < kCols; ++c)
        sstMessage->setColumnHidden(c, !gfDebug);
    m_folder = messageFolder();
    setView(false);
    readSheets();

    beginShow(objForm);
    m_ansMode = iAnsMode;
    lblAnsMode->setText(QString::number(iAnsMode));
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
    selectTab(selected);
    if (iCh != 0)
        selectChannel(iCh);
    showFolder(m_folder);
    m_loading = false;
    endShow(cmdBack);
}

bool frmMessage::eventFilter(QObject* watched, QEvent* ev)
{
    // The text box takes the focus with its whole text selected.
    if (watched == txtComment && ev->type() == QEvent::FocusIn)
        txtComment->selectAll();
    if (watched == sstMessage && ev->type() == QEvent::Resize)
        placeUseColumn();
    return FormBase::eventFilter(watched, ev);
}

void frmMessage::placeUseColumn()
{
    const int f = sstMessage->frameWidth();
    sstMsgUse->setGeometry(f, f, sstMessage->columnWidth(cUse),
                           sstMessage->horizontalHeader()->height() + sstMessage->viewport()->height());
    sstMsgUse->horizontalHeader()->setFixedHeight(sstMessage->horizontalHeader()->height());
    sstMsgUse->verticalScrollBar()->setValue(sstMessage->verticalScrollBar()->value());
}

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
    const QSignalBlocker b(sstMessage);
    sstMessage->setRowCount(static_cast<int>(m_channels.size()));
    for (int r = 0; r < static_cast<int>(m_channels.size()); ++r) {
        for (int c = 0; c < kCols; ++c)
            if (!sstMessage->item(r, c))
                sstMessage->setItem(r, c, new QTableWidgetItem);
        renderRow(r);
    }
    m_total = msg::totalMs(m_rows);
    lblTotalTime->setText(gfnsFormatMsec(static_cast<int32_t>(m_total), gfDebug));
    listTab();
}

void frmMessage::renderRow(int row)
{
    if (row < 0)
        return;
    const Message& m = m_rows[m_channels[static_cast<size_t>(row)]];
    auto cell = [&](int c) { return sstMessage->item(row, c); };
    if (isCheckRow(m.ch)) {
        cell(cUse)->setText(m_checks[m.ch] ? QStringLiteral("☑") : QStringLiteral("☐"));
        cell(cUse)->setBackground(m.necessary ? QColor(Qt::white) : colourOf(0xC0C0C0));
        cell(cUse)->setForeground(m.necessary ? QColor(Qt::black) : QColor(Qt::gray));
    } else {
        cell(cUse)->setText(gfnsGetMark(m.use));
        cell(cUse)->setBackground(QColor(Qt::white));
    }
    cell(cUse)->setTextAlignment(Qt::AlignCenter);
    cell(0)->setData(kGroupRuleRole, !m.kind.isEmpty());
    cell(cCh)->setText(QString::number(m.ch));
    cell(cName)->setText(m.name);
    cell(cComment)->setText(m.comment);
    // A single assignment and a re-read render the file alike: with
    // milliseconds in debug mode, as the total and the file list.
    const QString full = gfnsGetFullPath(m.fileName);
    const long ms = msg::storedLengthMs(m.fileName);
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
    for (int c = cCh; c < kCols; ++c)
        if (c != cFile)
            cell(c)->setBackground(QColor(Qt::white));
}

bool frmMessage::rowListed(int ch) const
{
    const auto it = m_rows.find(ch);
    return it != m_rows.end() && msg::isListed(it->second, m_tab, m_treeLevel, m_ansMode);
}

void frmMessage::selectTab(int t)
{
    if (m_playing)
        return;
    m_tab = t;
    for (int i = 0; i < msg::kTabs; ++i)
        optMessage[i]->setChecked(i == t);
    listTab();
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
        sstMessage->setRowHidden(r, !listed);
        sstMsgUse->setRowHidden(r, !listed);
        if (listed && count++ == 0)
            m_firstListed = m_channels[static_cast<size_t>(r)];
    }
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

void frmMessage::loadChannel()
{
    lblMsgNo->setText(QString::number(std::max(m_ch, 0)));
    const int row = rowOf(m_ch);
    if (m_ch <= 0 || row < 0)
        return;
    {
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
        if (gfnsAddBackslash(fi.absolutePath()) != gfnsAddBackslash(m_folder))
            showFolder(fi.absolutePath());
        const auto found = lvwFile->findItems(fi.fileName(), Qt::MatchFixedString);
        if (!found.isEmpty())
            lvwFile->setCurrentItem(found.first());
    }
    if (!m_loading)
        gsbSetFocus(chkLinkFile->isChecked() ? static_cast<QWidget*>(lvwFile) : txtComment);
}

void frmMessage::nextListedRow()
{
    for (size_t i = static_cast<size_t>(rowOf(m_ch)) + 1; i < m_channels.size(); ++i)
        if (rowListed(m_channels[i])) {
            selectChannel(m_channels[i]);
            return;
        }
}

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
    m_folder = gfnsAddBackslash(fi.absoluteFilePath());
    lblPath->setText(m_folder);
    lblPath->setToolTip(m_folder);
    fillFileList();
}

void frmMessage::fillFileList()
{
    ui().setBusy(true);
    lvwFile->clear();
    for (const msg::SoundFile& f : msg::listSoundFiles(m_folder)) {
        auto* item = new QTreeWidgetItem(lvwFile, {f.name, gfnsFormatMsec(static_cast<int32_t>(f.ms()), gfDebug)});
        item->setData(0, Qt::UserRole, m_folder + f.name);
    }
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
        gfniMsgBox(106);
        return;
    }
    const QString path = m_folder + item->text(0);
    if (!QFileInfo::exists(path)) {
        ui().beep();
        return;
    }
    if (!m_player) {
        m_player = playerFactory() ? playerFactory()() : std::make_unique<sound::WavePlayer>();
        connect(m_player.get(), &sound::WavePlayer::Done, this, [this] { playbackDone(); });
        connect(m_player.get(), &sound::WavePlayer::StatusUpdate, this, [this] {
            if (!m_playing)
                return;
            showPosition();
            if (m_player->Position() >= m_player->Length())
                stop();
        });
    }
    lock(true);
    m_playing = true;
    int rc = m_player->Open(path);
    if (rc == 0) {
        lblMsgLength->setText(gfnsFormatMsec(m_player->Length(), true));
        lblMsgPlay->setText(kZeroPosition);
        rc = m_player->Play();
    }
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

void frmMessage::stop()
{
    if (!m_playing)
        return;
    m_player->Stop();
    m_player->Close();
    m_playing = false;
    lock(false);
}

void frmMessage::playbackDone()
{
    if (!m_playing)
        return;
    m_player->Close();
    m_playing = false;
    lock(false);
}

void frmMessage::layoutForm()
{
    // The sheet keeps the width of its view's columns; the raw columns of
    // debug mode scroll sideways, so the editor fits the frame in either mode.
    int width = 2 * sstMessage->frameWidth() + sstMessage->verticalScrollBar()->sizeHint().width();
    bool sideways = false;
    for (int c = 0; c < kCols; ++c)
        if (!sstMessage->isColumnHidden(c)) {
            if (c < cType)
                width += sstMessage->columnWidth(c);
            else
                sideways = true;
        }
    sstMessage->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The sideways scroll bar takes no listed row's place.
    sstMessage->setFixedHeight(sstMessage->horizontalHeader()->height() + m_shownRows * 22 + 2 * sstMessage->frameWidth()
                               + (sideways ? sstMessage->horizontalScrollBar()->sizeHint().height() : 0));
    sstMessage->setGeometry(12, 40, width, sstMessage->height());
    placeUseColumn();
    const int right = sstMessage->geometry().right() + 12;
    QGroupBox* frame = chkLinkFile->isChecked() ? fraFile : fraText;
    fraText->move(right, 36);
    fraFile->move(right, 36);
    chkLinkFile->setGeometry(right, frame->geometry().bottom() + 8, 150, 40);
    cmdAllFile->setGeometry(right + 160, frame->geometry().bottom() + 10, 140, 30);
    const int listBottom = sstMessage->geometry().bottom();
    lblTotalTimeT->setGeometry(12, listBottom + 8, 80, 24);
    lblTotalTime->setGeometry(96, listBottom + 8, gfDebug ? 110 : 80, 24);
    lblAnsMode->setGeometry(220, listBottom + 8, 30, 24);
    lblMsgNo->setGeometry(256, listBottom + 8, 30, 24);
    lblFileName->setGeometry(292, listBottom + 8, std::max(100, sstMessage->geometry().right() - 292), 24);
    const int by = std::max(chkLinkFile->geometry().bottom(), listBottom + 32) + 10;
    cmdReset->setGeometry(12, by, 110, 40);
    cmdDelAll->setGeometry(128, by, 110, 40);
    cmdCard->setGeometry(244, by, 90, 40);
    const int formRight = frame->geometry().right();
    cmdBack->setGeometry(formRight - 79, by, 80, 40);
    cmdHelp->setGeometry(formRight - 79 - 88, by, 80, 40);
    cmdPrint->setGeometry(formRight - 79 - 176, by, 80, 40);
    setFixedSize(formRight + 13, by + 52);
    if (auto* win = frameWindow(); win != this)
        win->adjustSize();
}

} // namespace mk
