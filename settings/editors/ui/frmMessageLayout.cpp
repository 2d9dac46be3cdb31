// The message editor's controls and how they fit the list's width.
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

// Indexed by tab number, the same number that selectTab receives, so the order of the captions
// must follow the tabs. The strings are UTF-8 and are converted when the buttons are made.
const char* const kTabCaptions[msg::kTabs] = {"共通", "選択転送", "ツリー転送", "応答専用", "呼出案内", "着信案内"};

// Makes a button owned by its parent. Without a tip the tooltip text is empty, and Qt shows none.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tip = {})
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setToolTip(tip);
    return b;
}

} // namespace

// Makes the controls as children of the form or of a frame, so Qt deletes them with it. Controls
// inside the frames get their final places here; those placed at 0, 0 or given no geometry wait
// for layoutForm. The sheet starts with no rows.
void frmMessage::build()
{
    picMessage = named(new QWidget(this), QStringLiteral("picMessage"));
    // Room for six tabs at a step of 96 pixels. Each button is 92 wide, which leaves a gap of 4;
    // the last one runs from 480 to 572 within the 576.
    picMessage->setGeometry(12, 6, 6 * 96, 30);
    for (int t = 0; t < msg::kTabs; ++t) {
        optMessage[t] = named(new QPushButton(QString::fromUtf8(kTabCaptions[t]), picMessage), indexed("optMessage", t));
        // Checkable without a button group or auto-exclusion being set here, so a click on one tab
        // does not by itself make Qt release the others.
        optMessage[t]->setCheckable(true);
        optMessage[t]->setGeometry(t * 96, 0, 92, 28);
    }
    sstMessage = named(new QTableWidget(0, kCols, this), QStringLiteral("sstMessage"));
    // Tab leaves the list instead of walking through its cells.
    sstMessage->setTabKeyNavigation(false);
    sstMessage->setToolTip(QStringLiteral("登録するメッセージを選択してください。"));
    // The labels follow the order of enum Col, as do the widths below. A column added to the enum
    // needs an entry at the same place in both.
    sstMessage->setHorizontalHeaderLabels({QStringLiteral("使用"), QStringLiteral("ch"), QStringLiteral("メッセージ名"),
                                           QStringLiteral("メッセージ内容"), QStringLiteral("音声ファイル"),
                                           QStringLiteral("録音時間"), QStringLiteral("Type"),
                                           QStringLiteral("応答後転送"), QStringLiteral("ツリー応答"),
                                           QStringLiteral("ツリー応答専用"), QStringLiteral("無条件転送"),
                                           QStringLiteral("応答専用"), QStringLiteral("設置時転送"),
                                           QStringLiteral("FileName"), QStringLiteral("RecTime")});
    sstMessage->verticalHeader()->hide();
    // Fixed sections keep the user from dragging a column wider, which would upset the width that
    // layoutForm adds up and the overlay on the use column.
    sstMessage->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sstMessage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstMessage->setSelectionBehavior(QAbstractItemView::SelectRows);
    sstMessage->setSelectionMode(QAbstractItemView::SingleSelection);
    sstMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first six columns, up to the recording time, add up to 720 pixels. Those from cType on
    // are the raw columns, which layoutForm leaves out of the sheet's width.
    const int widths[kCols] = {40, 36, 150, 300, 130, 64, 40, 40, 40, 40, 40, 40, 40, 200, 60};
    for (int c = 0; c < kCols; ++c)
        sstMessage->setColumnWidth(c, widths[c]);
    // layoutForm counts 22 pixels for each shown row, and the frozen view uses the same height;
    // all three must agree.
    sstMessage->verticalHeader()->setDefaultSectionSize(22);
    sstMessage->setItemDelegate(new GroupRuleDelegate(sstMessage));
    sstMessage->installEventFilter(this);

    // The use column stays put when the raw columns of debug mode scroll
    // sideways: a second view of the same rows lies over it.
    sstMsgUse = named(new QTableView(sstMessage), QStringLiteral("sstMsgUse"));
    // Sharing the model makes a changed cell show in both views. The model has to be set before
    // the selection model, because Qt refuses a selection model that belongs to another model.
    sstMsgUse->setModel(sstMessage->model());
    sstMsgUse->setSelectionModel(sstMessage->selectionModel());
    // A click on a use check leaves the keyboard focus where it is, so the arrow keys go on
    // working in the sheet.
    sstMsgUse->setFocusPolicy(Qt::NoFocus);
    sstMsgUse->setTabKeyNavigation(false);
    // The same delegate object draws both views. It belongs to the sheet, as setItemDelegate takes
    // no ownership.
    sstMsgUse->setItemDelegate(sstMessage->itemDelegate());
    sstMsgUse->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sstMsgUse->setSelectionBehavior(QAbstractItemView::SelectRows);
    sstMsgUse->verticalHeader()->hide();
    sstMsgUse->verticalHeader()->setDefaultSectionSize(22);
    sstMsgUse->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sstMsgUse->setFrameShape(QFrame::NoFrame);
    // With its scroll bars hidden the overlay still scrolls; the connections below move it.
    sstMsgUse->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstMsgUse->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstMsgUse->setColumnWidth(cUse, widths[cUse]);
    // The model offers all columns to the overlay, so every one but the use column is hidden.
    for (int c = cUse + 1; c < kCols; ++c)
        sstMsgUse->setColumnHidden(c, true);
    // Each bar drives the other, so the wheel works over either view. The two connections do not
    // loop, since a scroll bar emits valueChanged only when its value really changes.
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
    // A message text holds no tabs: Tab moves on and never types over it.
    txtComment->setTabChangesFocus(true);
    txtComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cmdSetText = button(fraText, QStringLiteral("cmdSet_0"), QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"));
    cmdDeleteText = button(fraText, QStringLiteral("cmdDelete_0"), QStringLiteral("削除"), QStringLiteral("登録内容を削除します。"));
    cmdDeleteText->setGeometry(80, 256, 100, 30);
    cmdSetText->setGeometry(188, 256, 100, 30);
    fraText->resize(300, 298);

    // Takes the same place as fraText. The object names fraSet_0 and fraSet_1 differ from the
    // member names, which matters to a lookup by name.
    fraFile = named(new QGroupBox(QStringLiteral("登録"), this), QStringLiteral("fraSet_1"));
    label(fraFile, QStringLiteral("Label1"), QStringLiteral("割り付けファイル(*.wav)"), 12, 22, 200);
    lblPath = label(fraFile, QStringLiteral("lblPath"), {}, 12, 46, 210);
    lblPath->setFrameShape(QFrame::Panel);
    lblPath->setFrameShadow(QFrame::Sunken);
    cmdFolder = button(fraFile, QStringLiteral("cmdFolder"), QStringLiteral("参照"), QStringLiteral("フォルダを選択します。"));
    cmdFolder->setGeometry(228, 44, 60, 26);
    lvwFile = named(new QTreeWidget(fraFile), QStringLiteral("lvwFile"));
    // Column 0 must stay the file name: cmdSetFile_Click joins its text to the folder to form the
    // path.
    lvwFile->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("録音時間")});
    lvwFile->setRootIsDecorated(false);
    lvwFile->setColumnWidth(0, 180);
    lvwFile->setGeometry(12, 76, 276, 170);
    auto* hint = label(fraFile, QStringLiteral("lblFileHint"),
                       QStringLiteral("※ファイル形式は’u-Law\n　8,000Hz 8ﾋﾞｯﾄ ﾓﾉﾗﾙ’\n　のみ有効です。"), 12, 250, 170, 54);
    setTextColour(hint, Qt::red);
    cmdPlay = button(fraFile, QStringLiteral("cmdPlay"), QStringLiteral("▶ 再生"), QStringLiteral("選択したファイルを再生します。"));
    cmdStop = button(fraFile, QStringLiteral("cmdStop"), QStringLiteral("■ 停止"), QStringLiteral("メッセージの再生を停止します。"));
    cmdPlay->setGeometry(188, 252, 100, 26);
    cmdStop->setGeometry(188, 280, 100, 26);
    // Debug mode puts the playback position and length under the hint.
    const int debugRow = gfDebug ? 28 : 0;
    // The labels exist outside debug mode too, only hidden, so code may set their text without
    // testing the mode. They cover y 310 to 332, where the assign buttons would otherwise stand.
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
    // Outside debug mode the buttons start at 314 and the frame is 356 high. In debug mode both
    // grow by 28, to 342 and 384, which clears the two labels.
    cmdDeleteFile->setGeometry(80, 314 + debugRow, 100, 30);
    cmdSetFile->setGeometry(188, 314 + debugRow, 100, 30);
    fraFile->resize(300, 356 + debugRow);

    // A child of the form and not of a frame, since it switches between the two frames and must
    // stay visible with either.
    chkLinkFile = named(new QCheckBox(QStringLiteral("音声ファイル\nの割り付け ＞"), this), QStringLiteral("chkLinkFile"));
    cmdAllFile = button(this, QStringLiteral("cmdAllFile"), QStringLiteral("一括割り付け"),
                        QStringLiteral("選択されているフォルダ内の音声ファイルを一括で割り付けます。"));
    cmdReset = button(this, QStringLiteral("cmdReset"), QStringLiteral("すべてｻﾝﾌﾟﾙ\nに戻す"));
    cmdDelAll = button(this, QStringLiteral("cmdDelAll"), QStringLiteral("すべて削除"));
    cmdPrint = button(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), QStringLiteral("メッセージ一覧表を印刷します。"));
    cmdHelp = button(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = button(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"));
    cmdCard = button(this, QStringLiteral("cmdCard"), QStringLiteral("カードに\n書き込み"));
    // Starts hidden in either mode; layoutForm keeps its place free all the same.
    cmdCard->setVisible(false);
    lblTotalTimeT = label(this, QStringLiteral("lblTotalTimeT"), QStringLiteral("総録音時間"), 0, 0, 80);
    // The wider debug size goes with the debug flag given to gfnsFormatMsec. layoutForm repeats
    // both widths and must be changed along with this line.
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

// Lays the overlay exactly on the sheet's first column, in the sheet's own coordinates and inside
// its frame. The height is header plus viewport, so a sideways scroll bar stays free. It has to
// run again whenever the sheet's size changes.
void frmMessage::placeUseColumn()
{
    const int f = sstMessage->frameWidth();
    sstMsgUse->setGeometry(f, f, sstMessage->columnWidth(cUse),
                           sstMessage->horizontalHeader()->height() + sstMessage->viewport()->height());
    // Equal header heights make the first rows of both views start on the same line.
    sstMsgUse->horizontalHeader()->setFixedHeight(sstMessage->horizontalHeader()->height());
    // The connections pass on later changes only, so the present position is copied here.
    sstMsgUse->verticalScrollBar()->setValue(sstMessage->verticalScrollBar()->value());
}

void frmMessage::layoutForm()
{
    // The sheet keeps the width of its view's columns; the raw columns of
    // debug mode scroll sideways, so the editor fits the frame in either mode.
    int width = 2 * sstMessage->frameWidth() + sstMessage->verticalScrollBar()->sizeHint().width();
    // Set when a raw column is shown. Such a column adds nothing to the width, and the scroll bar
    // is turned on to reach it.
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
    // The fixed height set just above has already taken effect, so height() returns the new value.
    // The overlay is placed afterwards because it measures the viewport.
    sstMessage->setGeometry(12, 40, width, sstMessage->height());
    placeUseColumn();
    const int right = sstMessage->geometry().right() + 12;
    // The controls below hang on the frame in use, and the frames differ in height. From y 36
    // fraText ends at 333 and puts the check box at 341; fraFile ends at 391 outside debug mode
    // and puts it at 399. A change of view therefore needs this method again.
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
    // Reaches to the sheet's right edge, but is at least 100 wide when the sheet is narrow.
    lblFileName->setGeometry(292, listBottom + 8, std::max(100, sstMessage->geometry().right() - 292), 24);
    // The button row goes below whichever reaches lower, the check box or the total time row,
    // which ends 32 pixels under the list.
    const int by = std::max(chkLinkFile->geometry().bottom(), listBottom + 32) + 10;
    cmdReset->setGeometry(12, by, 110, 40);
    cmdDelAll->setGeometry(128, by, 110, 40);
    cmdCard->setGeometry(244, by, 90, 40);
    // right() is the last pixel inside the frame, so a button of 80 starting 79 before it ends
    // flush with it. The others follow to the left in steps of 88, a button and a gap of 8.
    const int formRight = frame->geometry().right();
    cmdBack->setGeometry(formRight - 79, by, 80, 40);
    cmdHelp->setGeometry(formRight - 79 - 88, by, 80, 40);
    cmdPrint->setGeometry(formRight - 79 - 176, by, 80, 40);
    // Leaves a margin of 12 pixels to the right of the frame and below the buttons.
    setFixedSize(formRight + 13, by + 52);
    // When the form sits inside another window, that window must shrink or grow with it; a form
    // that is its own window already has its size.
    if (auto* win = frameWindow(); win != this)
        win->adjustSize();
}

} // namespace mk
