// The card screen's controls and their places.
#include "card/ui/frmCard.h"

#include "card/ui/CardPictures.h"
#include "store/Caption.h"
#include "store/FileHelpers.h"
#include "store/Numbers.h"
#include "store/ui/GroupRule.h"
#include "screens/HtmlHelp.h"
#include "store/ShiftJis.h"
#include "store/UiPort.h"
#include "store/ui/WindowHelpers.h"
#include "card/ui/frmCardLayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace mk {

namespace card_layout {

// Creates the widgets of the card screen, gives them fixed pixel places and object names, and
// wires their signals to frmCard. Qt parents own what is built, while the form keeps plain
// pointers in its members. buildControls fixes the order, and later steps lean on earlier ones:
// the players go into the message frame, the file frame and the channel grid, so those must exist
// first. Many controls share one rectangle and start hidden, so showing one means hiding its
// neighbour. Option buttons report through selectOption when they become checked, and each 実行
// button passes its own index to cmdExecute_Click.
QTableWidgetItem* cell(const QString& text)
{
    auto* i = new QTableWidgetItem(text);
    i->setBackground(Qt::white);
    return i;
}

// Takes the Active group on purpose, so the colour stays the same when the window loses focus.
QColor buttonTextColour() { return QApplication::palette().color(QPalette::Active, QPalette::ButtonText); }

} // namespace card_layout

namespace {

using namespace card;
using namespace card_layout;

// Gives a display-only grid: no editing, no selection, no keyboard focus. buildPlayers loosens
// this for sstCardMsg alone, so a change to these defaults must be checked against the overrides
// there.
QTableWidget* makeGrid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    // Tab leaves a list: the arrows move inside it.
    g->setTabKeyNavigation(false);
    // The columns must exist before the labels are set, because setHorizontalHeaderLabels ignores
    // labels beyond the current column count.
    g->setColumnCount(int(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(kRowH);
    // With the minimum equal to the default size, a resize through the header can't take a row
    // below kRowH.
    g->verticalHeader()->setMinimumSectionSize(kRowH);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFocusPolicy(Qt::NoFocus);
    g->setShowGrid(true);
    // A view doesn't take ownership of its delegate, so the grid is passed as parent and deletes
    // it.
    g->setItemDelegate(new GroupRuleDelegate(g));
    g->setWordWrap(false);
    return g;
}

// Makes a one-line red note. Wrapping is off here, so a caller whose note needs two lines must
// turn it on again and pass a taller rectangle, as lblFileHint does.
QLabel* hint(QWidget* parent, const char* name, const QString& text, QRect geo)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    setTextColour(l, Qt::red);
    QFont f = l->font();
    // The size is in pixels rather than points because the rectangles are in pixels too; a point
    // size would grow with the screen's resolution and overrun them.
    f.setPixelSize(11);
    l->setFont(f);
    l->setGeometry(geo);
    l->setWordWrap(false);
    return l;
}

// Places a button by its top left corner and lets the text decide the size. Radio buttons with the
// same parent exclude one another, so the parent chosen here also decides which options form one
// set.
QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    r->move(x, y);
    r->adjustSize();
    return r;
}

// The index is the button's slot in cmdExecute, the suffix of its name and the value given to
// cmdExecute_Click. It is not the tab number: the message tab has two such buttons, 1 and 2. Each
// index may be used once, or the earlier pointer is overwritten.
void executeButton(frmCard* card, QWidget* parent, int index, QPoint at)
{
    auto* b = new QPushButton(QStringLiteral("実行"), parent);
    b->setObjectName(QStringLiteral("cmdExecute_%1").arg(index));
    b->setToolTip(QStringLiteral("選択した操作を実行します。"));
    b->setGeometry(at.x(), at.y(), kButtonW, kButtonH);
    card->cmdExecute[size_t(index)] = b;
    QObject::connect(b, &QPushButton::clicked, card, [card, index] { card->cmdExecute_Click(index); });
}

// Call this only when the whole array is filled, since it connects every entry. It listens to
// toggled, not clicked, so a setChecked from code selects the option as well.
template <size_t N>
void connectGroup(frmCard* card, std::array<QRadioButton*, N>& buttons, OptionGroup group)
{
    for (size_t i = 0; i < N; ++i)
        QObject::connect(buttons[i], &QRadioButton::toggled, card, [card, group, i](bool on) {
            // A change of choice toggles two buttons, the one going off and the one going on. Only
            // the second is reported, so selectOption runs once per change.
            if (on)
                card->selectOption(group, int(i));
        });
}

// 実行 at the bottom right of an operation frame.
constexpr QPoint kExecuteAt(kLeftW - kButtonW - 10, kActionH - kButtonH - 10);

// The frames whose options and hints stand one under the other, in the
// order they are made (which is the order Tab visits them).
struct FramePlace {
    // Index into fraAction. Rows of one frame must stay together, because buildActionFrames takes
    // a change of this value as the end of the frame and adds its 実行 there.
    int frame;
    // Used for option rows only; a hint is found by its index alone.
    OptionGroup group;
    int index;         // the option's index, or the hint's (kLabel1: Label1)
    bool isHint;
    // UTF-8 text, decoded with QString::fromUtf8 when the control is made.
    const char* text;
    QRect place;       // options: the top left corner only
};
// Lies outside the range of lblHint, so it can't be mistaken for one of its entries.
constexpr int kLabel1 = -1;
// Hints start at x = 32, so this width ends them at 32 + kLeftW - 40 = kLeftW - 8, which leaves 8
// pixels to the frame's edge.
constexpr int kHintW = kLeftW - 40;
// Options and hints are numbered apart: in AllData, option 2 and hint 2 are different controls.
// The option index is the code given to selectOption, not the position, so AllData runs 0, 1, 3,
// 2, 4 from top to bottom. Moving a row changes the Tab order but must not change its index.
const FramePlace kFramePlaces[] = {
    {kTabAllData, OptionGroup::AllData, 0, false, "すべてのデータを工場出荷時の状態にする", {12, 24, 0, 0}},
    {kTabAllData, OptionGroup::AllData, 1, false, "すべてのデータを別のカードにコピーする", {12, 48, 0, 0}},
    {kTabAllData, OptionGroup::AllData, 2, true, "※但し、コピー先のカードの集計データは消去されます。", {32, 68, kHintW, 16}},
    {kTabAllData, OptionGroup::AllData, 3, false, "すべてのデータをパソコンからカードにコピーする", {12, 88, 0, 0}},
    {kTabAllData, OptionGroup::AllData, 4, true, "※但し、カードの集計データは消去されます。", {32, 108, kHintW, 16}},
    {kTabAllData, OptionGroup::AllData, 2, false, "すべてのデータをカードからパソコンにコピーする", {12, 128, 0, 0}},
    {kTabAllData, OptionGroup::AllData, 3, true, "", {32, 148, kHintW, 16}},
    {kTabAllData, OptionGroup::AllData, 4, false, "すべてのデータを消去する", {12, 152, 0, 0}},
    {kTabTotal, OptionGroup::Total, 0, false, "すべての集計データをファイルに保存する", {12, 26, 0, 0}},
    {kTabTotal, OptionGroup::Total, kLabel1, true, "※CSV(カンマ区切)形式で保存されます。", {32, 48, kHintW, 16}},
    {kTabTotal, OptionGroup::Total, 1, false, "すべての集計データをクリア（消去）する", {12, 74, 0, 0}},
    {kTabOperation, OptionGroup::Operation, 0, false, "回線設定、工事試験設定をカードに書き込む", {12, 26, 0, 0}},
    {kTabOperation, OptionGroup::Operation, 1, false, "回線設定、工事試験設定をカードから読み込む", {12, 50, 0, 0}},
    {kTabOperation, OptionGroup::Operation, 5, true,
     "※工事試験応答メッセージ（93ch）、工事試験着信案内（94ch）は読み込みません。", {32, 70, kHintW, 30}},
    {kTabOperation, OptionGroup::Operation, 2, false, "工事試験設定を消去する", {12, 94, 0, 0}},
    {kTabOperation, OptionGroup::Operation, 6, true, "※回線設定は消去されません。", {32, 114, kHintW, 16}},
    {kTabLine, OptionGroup::Line, 0, false, "回線設定をカードから読み込む", {12, 26, 0, 0}},
    {kTabLine, OptionGroup::Line, 1, false, "回線設定をカードに書き込む", {12, 50, 0, 0}},
    {kTabVerUp, OptionGroup::VerUp, 0, false, "バージョンアップするデータを書き込む", {12, 26, 0, 0}},
    {kTabVerUp, OptionGroup::VerUp, 1, false, "バージョンアップするデータを消去する", {12, 50, 0, 0}},
};

// The object name of an option group's buttons.
QString groupName(OptionGroup group)
{
    // The caller appends an underscore and the index, so option 1 of Total becomes optTotal_1.
    switch (group) {
    case OptionGroup::Data: return QStringLiteral("optData");
    case OptionGroup::Single: return QStringLiteral("optSingle");
    case OptionGroup::AllMessage: return QStringLiteral("optAllMessage");
    case OptionGroup::AllData: return QStringLiteral("optAllData");
    case OptionGroup::Total: return QStringLiteral("optTotal");
    case OptionGroup::Operation: return QStringLiteral("optOperation");
    case OptionGroup::Line: return QStringLiteral("optLine");
    case OptionGroup::VerUp: return QStringLiteral("optVerUp");
    }
    return {};
}

} // namespace

using namespace card;
using namespace card_layout;

// buildPlayers must follow buildActionFrames, which makes fraFile and lvwFile, and buildGrids,
// which makes fraCardMessage and sstCardMsg. Swapping these steps would use pointers that aren't
// set yet.
void frmCard::buildControls()
{
    setCaption(QStringLiteral("カード"));
    buildTabs();
    buildActionFrames();
    buildPicture();
    buildCardName();
    buildGrids();
    buildPlayers();
    buildButtons();
    // The window ends tw(120) beyond the right and bottom edges of cmdBack, so moving that button
    // also changes the window's size.
    setFixedSize(kBackX + kButtonW + tw(120), kButtonY + kButtonH + tw(120));
}

// Spreads seven tab buttons over two strips. A button's index identifies the tab in optCard,
// fraAction and optCard_Click, while its slot only says where it stands on its strip.
void frmCard::buildTabs()
{
    // The buttons have two different parents, so a button group is needed to keep just one checked
    // across both strips.
    auto* tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    picCard_0 = new QWidget(this);
    picCard_0->setObjectName(QStringLiteral("picCard_0"));
    picCard_1 = new QWidget(this);
    picCard_1->setObjectName(QStringLiteral("picCard_1"));
    for (QWidget* strip : {picCard_0, picCard_1}) {
        // Both strips take the same rectangle, so only one of them can be used at a time.
        strip->setGeometry(kLeftX, 6, kLeftW, 46);
        strip->installEventFilter(this);
    }
    struct TabDef {
        int index;
        QWidget* strip;
        int slot;
        const char* text;
    };
    // Index and slot differ where the display order does: コピー／初期化 is tab 2 but stands in slot 3,
    // after tab 3 in slot 2.
    const TabDef defs[] = {{0, picCard_0, 0, "登録データ"},   {1, picCard_0, 1, "メッセージ"},
                           {3, picCard_0, 2, "集計データ"},   {2, picCard_0, 3, "コピー／\n初期化"},
                           {5, picCard_1, 0, "回線設定"},     {4, picCard_1, 1, "工事試験設定"},
                           {6, picCard_1, 2, "ファームウェア"}};
    for (const TabDef& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), d.strip);
        b->setObjectName(QStringLiteral("optCard_%1").arg(d.index));
        b->setCheckable(true);
        // The button is 2 pixels narrower than its slot, which leaves a gap to the next one.
        // Vertically 2 + 42 = 44 of the strip's 46 pixels, so 2 remain below as above.
        b->setGeometry(d.slot * kTabSlot, 2, kTabSlot - 2, 42);
        tabs->addButton(b, d.index);
        optCard[size_t(d.index)] = b;
        // The index is copied into the handler because defs is gone when a click arrives. clicked
        // doesn't fire for setChecked, so code that checks a tab must call optCard_Click itself.
        connect(b, &QPushButton::clicked, this, [this, i = d.index] { optCard_Click(i); });
    }
}

// Makes the frames first and fills them afterwards: the first by hand, the message frame through
// buildMessagePage, the others from kFramePlaces.
void frmCard::buildActionFrames()
{
    for (int i = 0; i < kCardTabs; ++i) {
        auto* f = new QGroupBox(QStringLiteral("操作選択"), this);
        f->setObjectName(QStringLiteral("fraAction_%1").arg(i));
        // The frames lie on top of one another in one place, so the current tab's frame is the
        // only one that should be visible.
        f->setGeometry(kLeftX, kActionY, kLeftW, kActionH);
        fraAction[size_t(i)] = f;
    }

    // 登録データ
    QGroupBox* f = fraAction[kTabRegist];
    optData[0] = radio(f, QStringLiteral("optData_0"), QStringLiteral("登録データをカードに書き込む"), 12, 26);
    chkMsgData = new QCheckBox(QStringLiteral("割り付けした音声ファイルも書き込む"), f);
    chkMsgData->setObjectName(QStringLiteral("chkMsgData"));
    chkMsgData->move(34, 50);
    chkMsgData->adjustSize();
    chkMsgData->installEventFilter(this);
    connect(chkMsgData, &QCheckBox::clicked, this, &frmCard::chkMsgData_Click);
    // The two optMsgData buttons need a parent of their own. Placed directly in the frame they
    // would join optData's set, and choosing one would uncheck the write option above.
    fraRegistMsg = new QGroupBox(f);
    fraRegistMsg->setObjectName(QStringLiteral("fraRegistMsg"));
    fraRegistMsg->setGeometry(22, 74, kLeftW - 26, 34);
    fraRegistMsg->setFlat(true);
    fraRegistMsg->setStyleSheet(QStringLiteral("QGroupBox#fraRegistMsg { border: none; }"));
    optMsgData[1] = radio(fraRegistMsg, QStringLiteral("optMsgData_1"), QStringLiteral("すべてのメッセージを上書きで書き込む"), 20, 6);
    optMsgData[0] = radio(fraRegistMsg, QStringLiteral("optMsgData_0"), QStringLiteral("割付されたメッセージのみ書き込む"), 20, 28);
    optMsgData[1]->setChecked(true);
    lblHint[0] = hint(fraRegistMsg, "lblHint_0", QStringLiteral("※割り付けされていないメッセージはカードから消去されます。"),
                      QRect(0, 2, kLeftW - 28, 16));
    lblHint[1] = hint(fraRegistMsg, "lblHint_1", QStringLiteral("※割り付けされていないメッセージは消去されません。"),
                      QRect(0, 2, kLeftW - 28, 16));
    // optMsgData[1] is checked above, so lblHint[0] is the note that fits at the start. The
    // handler below runs only when optMsgData[0] changes, so the first state has to be set by
    // hand.
    lblHint[1]->hide();
    // The two buttons exclude each other, so watching one of them covers both directions. The two
    // notes share a rectangle and are swapped together.
    connect(optMsgData[0], &QRadioButton::toggled, this, [this](bool on) {
        lblHint[0]->setVisible(!on);
        lblHint[1]->setVisible(on);
    });
    optData[1] = radio(f, QStringLiteral("optData_1"), QStringLiteral("登録データをカードから読み込む"), 12, 118);
    executeButton(this, f, 0, kExecuteAt);
    connectGroup(this, optData, OptionGroup::Data);

    buildMessagePage(fraAction[kTabMessage]);

    // The other frames, from their table; each ends with its 実行.
    const int executeOf[kCardTabs] = {0, 1, 3, 4, 5, 6, 7};
    // The message tab uses two 実行 indexes, so the tabs after it are shifted by one in executeOf:
    // frame 2 has button 3, and frame 6 has button 7.
    for (size_t k = 0; k < std::size(kFramePlaces); ++k) {
        const FramePlace& p = kFramePlaces[k];
        QGroupBox* frame = fraAction[size_t(p.frame)];
        if (p.isHint) {
            const QString text = QString::fromUtf8(p.text);
            // This test has to come before the cast to size_t, which would turn -1 into a huge
            // index for lblHint.
            if (p.index == kLabel1)
                Label1 = hint(frame, "Label1", text, p.place);
            else
                lblHint[size_t(p.index)] = hint(frame, QStringLiteral("lblHint_%1").arg(p.index).toLatin1().constData(),
                                                text, p.place);
        } else {
            QRadioButton* r = radio(frame, groupName(p.group) + QStringLiteral("_%1").arg(p.index),
                                    QString::fromUtf8(p.text), p.place.x(), p.place.y());
            // optionButton returns a reference to the group's slot, so the assignment stores the
            // pointer in the matching member array.
            optionButton(p.group, p.index) = r;
            connect(r, &QRadioButton::toggled, this, [this, group = p.group, i = p.index](bool on) {
                if (on)
                    selectOption(group, i);
            });
        }
        // The frame is finished when the table ends or the next row names another frame. Row 7 is
        // the last of kTabAllData, since row 8 is kTabTotal. The end test comes first to keep k +
        // 1 inside the table, and adding the button last makes it the last Tab stop of the frame.
        if (k + 1 == std::size(kFramePlaces) || kFramePlaces[k + 1].frame != p.frame)
            executeButton(this, frame, executeOf[p.frame], kExecuteAt);
    }
    // This note starts without text, and its 16 pixels from y = 148 reach into the option at y =
    // 152, so it stays out of sight until it is needed.
    lblHint[3]->hide();
    // hint() turns wrapping off; this text is long and its rectangle is 30 pixels high to take a
    // second line.
    lblHint[5]->setWordWrap(true);

    // A child of the form, not of a frame, so switching frames doesn't hide it; its visibility has
    // to be set separately.
    lblHintOperation = new QLabel(QStringLiteral("※これは工事試験用の設定です。試験終了後はデータを消去    して下さい。"), this);
    lblHintOperation->setObjectName(QStringLiteral("lblHintOperation"));
    lblHintOperation->setGeometry(kLeftX, kActionY + kActionH + tw(120), kLeftW, 34);
    lblHintOperation->setAlignment(Qt::AlignCenter);
    lblHintOperation->setWordWrap(true);
    // A label doesn't paint its background by default, so without this a background colour in its
    // palette would not show.
    lblHintOperation->setAutoFillBackground(true);
    lblHintOperation->hide();
    tmrBlink = new QTimer(this);
    // Fires twice a second once started; it is only prepared here.
    tmrBlink->setInterval(500);
    connect(tmrBlink, &QTimer::timeout, this, &frmCard::tmrBlink_Timer);
}

// Fills the message frame with two pages: one works on a single message and has the file list, the
// other on all messages at once. Each page has its own 実行, with index 1 and 2.
void frmCard::buildMessagePage(QGroupBox* f)
{
    tabMessage = new QTabWidget(f);
    tabMessage->setObjectName(QStringLiteral("tabMessage"));
    tabMessage->setGeometry(8, 20, kLeftW - 16, kMessageTabH);
    // This frame doesn't keep the common height kActionH. The tab widget starts at y = 20, so
    // kMessageTabH + 24 leaves 4 pixels under it.
    f->resize(kLeftW, kMessageTabH + 24);
    for (int p = 0; p < 2; ++p) {
        // Made without a parent; addTab below hands the page to the tab widget, which then owns
        // it.
        fraTabMessage[size_t(p)] = new QWidget;
        fraTabMessage[size_t(p)]->setObjectName(QStringLiteral("fraTabMessage_%1").arg(p));
    }
    tabMessage->addTab(fraTabMessage[0], QStringLiteral("メッセージ単位"));
    tabMessage->addTab(fraTabMessage[1], QStringLiteral("すべてのメッセージ"));
    constexpr int kPageW = kLeftW - 16 - 6;
    optSingle[0] = radio(fraTabMessage[0], QStringLiteral("optSingle_0"),
                         QStringLiteral("［挨拶］メッセージに音声ファイルを書き込む"), 6, 0);
    optSingle[1] = radio(fraTabMessage[0], QStringLiteral("optSingle_1"), QStringLiteral("［挨拶］メッセージを消去する"), 6, 20);
    // 実行 beside the two options: the file frame takes the rest of the page.
    executeButton(this, fraTabMessage[0], 1, QPoint(kPageW - kButtonW - 4, 0));
    fraFile = new QGroupBox(QStringLiteral("書き込むファイル"), fraTabMessage[0]);
    fraFile->setObjectName(QStringLiteral("fraFile"));
    fraFile->setGeometry(2, 42, kPageW - 4, 146);
    // Must match the width given to fraFile just above, since the controls inside are placed from
    // its right edge.
    constexpr int kFileW = kPageW - 4;
    lblPath = new QLabel(fraFile);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setGeometry(6, 18, kFileW - 66, 22);
    lblPath->setFrameShape(QFrame::Panel);
    lblPath->setFrameShadow(QFrame::Sunken);
    cmdFolder = new QPushButton(QStringLiteral("参照"), fraFile);
    cmdFolder->setObjectName(QStringLiteral("cmdFolder"));
    cmdFolder->setToolTip(QStringLiteral("フォルダを選択します。"));
    cmdFolder->setGeometry(kFileW - 56, 17, 50, 24);
    connect(cmdFolder, &QPushButton::clicked, this, &frmCard::cmdFolder_Click);
    lvwFile = new QTreeWidget(fraFile);
    lvwFile->setObjectName(QStringLiteral("lvwFile"));
    // The list is as wide as the path label and leaves 66 pixels of the frame free, where
    // buildPlayers puts the play and stop buttons.
    lvwFile->setGeometry(6, 44, kFileW - 66, 56);
    lvwFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvwFile->setRootIsDecorated(false);
    // The header is hidden, but setting two labels is what gives the tree its two columns.
    lvwFile->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("時間")});
    lvwFile->setHeaderHidden(true);
    // Leaves 76 pixels of the list's width for the time column and a vertical scroll bar.
    lvwFile->setColumnWidth(0, kFileW - 66 - 76);
    // A click on a file stops the file player first, then selects the write option, and last
    // stores the full path built from the folder label and the name column.
    connect(lvwFile, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        cmdStop_Click(1);
        selectOption(OptionGroup::Single, 0);
        lblFileName->setText(gfnsAddBackslash(lblPath->text()) + item->text(0));
    });
    lblFileHint = hint(fraFile, "lblFileHint", QStringLiteral("※ファイル形式は’u-Law 8,000Hz 8ﾋﾞｯﾄ ﾓﾉﾗﾙ’のみ有効です。"),
                       QRect(6, 101, kFileW - 12, 26));
    lblFileHint->setWordWrap(true);
    lblFileName = new QLabel(fraFile);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(6, 127, kFileW - 12, 15);
    lblFileName->setFrameShape(QFrame::Panel);
    lblFileName->setFrameShadow(QFrame::Sunken);
    // Not for display: the label keeps the full path of the file last clicked.
    lblFileName->hide();
    const QPoint pageExec(kPageW - kButtonW - 4, kMessageTabH - kButtonH - 36);
    // The buttons are made from index 2 down to 0, so Tab follows the screen from top to bottom
    // while the index stays the option's code.
    optAllMessage[2] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_2"), QStringLiteral("すべてのメッセージをカードに書き込む"), 8, 6);
    optAllMessage[1] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_1"), QStringLiteral("すべてのメッセージをカードから読み込む"), 8, 28);
    optAllMessage[0] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_0"), QStringLiteral("すべてのメッセージを消去する"), 8, 50);
    const QString fixedName = QStringLiteral("※ファイル名は'Msg_**.wav'で固定です。\n　（'**'はメッセージ番号です。）");
    lblHint[7] = hint(fraTabMessage[1], "lblHint_7", fixedName, QRect(8, 74, kLeftW - 40, 30));
    // Stands in the same place as lblHint[7] and repeats its two lines with a third, hence 44
    // pixels instead of 30. Only one of the two may be shown.
    lblHint[8] = hint(fraTabMessage[1], "lblHint_8", fixedName + QStringLiteral("\n※メッセージはすべて上書きされます。"),
                      QRect(8, 74, kLeftW - 40, 44));
    lblHint[7]->hide();
    lblHint[8]->hide();
    executeButton(this, fraTabMessage[1], 2, pageExec);
    connectGroup(this, optSingle, OptionGroup::Single);
    connectGroup(this, optAllMessage, OptionGroup::AllMessage);
    // Connected last because adding the first page already changes the current index from -1 to 0,
    // which would run the handler before the page's controls exist.
    connect(tabMessage, &QTabWidget::currentChanged, this, &frmCard::tabMessage_Click);
}

// Lays out the picture of the chosen operation: card at the left, arrow in the middle, computer or
// trash can at the right, and a row of data icons below.
void frmCard::buildPicture()
{
    imgCard = new QLabel(this);
    imgCard->setObjectName(QStringLiteral("imgCard"));
    imgCard->setPixmap(cardPicture());
    imgCard->setGeometry(kLeftX + 40, kPictureY, 48, 60);
    // The order fixes the meaning of each imgArrow index, so 0 is ToCard and 3 is Erase. The four
    // labels share one place and start hidden.
    const Arrow arrows[] = {Arrow::ToCard, Arrow::ToComputer, Arrow::CardToCard, Arrow::Erase};
    for (int i = 0; i < 4; ++i) {
        auto* a = new QLabel(this);
        a->setObjectName(QStringLiteral("imgArrow_%1").arg(i));
        a->setPixmap(arrowPicture(arrows[i]));
        a->setGeometry(kLeftX + 104, kPictureY + 12, 64, 36);
        a->hide();
        imgArrow[size_t(i)] = a;
    }
    imgMyComputer = new QLabel(this);
    imgMyComputer->setObjectName(QStringLiteral("imgMyComputer"));
    imgMyComputer->setPixmap(computerPicture());
    imgMyComputer->setGeometry(kLeftX + 184, kPictureY + 2, 60, 56);
    imgTrashcan = new QLabel(this);
    imgTrashcan->setObjectName(QStringLiteral("imgTrashcan"));
    imgTrashcan->setPixmap(trashPicture());
    // Centred on the computer picture it takes turns with: 184 + 60 / 2 and 190 + 48 / 2 are both
    // 214.
    imgTrashcan->setGeometry(kLeftX + 190, kPictureY + 2, 48, 56);
    imgTrashcan->hide();
    for (int k = 0; k < 5; ++k) {
        auto* d = new QLabel(this);
        d->setObjectName(QStringLiteral("imgData_%1").arg(k));
        d->setGeometry(kLeftX + 40 + k * 44, kPictureY + 68, 36, 36);
        // The loop counter is cast to DataKind, so imgData is indexed by that enum's values 0 to
        // 4. Reordering the enum would change which icon each label shows.
        d->setPixmap(dataIcon(DataKind(k), false));
        imgData[size_t(k)] = d;
    }
}

void frmCard::buildCardName()
{
    fraCardName = new QGroupBox(QStringLiteral("カード名"), this);
    fraCardName->setObjectName(QStringLiteral("fraCardName"));
    fraCardName->setGeometry(kRightX, kNameY, kRightW, kNameH);
    lblCardName = new QLabel(fraCardName);
    lblCardName->setObjectName(QStringLiteral("lblCardName"));
    lblCardName->setGeometry(10, 20, kRightW - 90, 22);
    lblCardName->setFrameShape(QFrame::Panel);
    lblCardName->setFrameShadow(QFrame::Sunken);
    chkCardName = new QPushButton(QStringLiteral("編集"), fraCardName);
    chkCardName->setObjectName(QStringLiteral("chkCardName"));
    // A checkable button, so its checked state tells whether the name is being edited.
    chkCardName->setCheckable(true);
    chkCardName->setGeometry(kRightW - 72, 18, 60, 26);
    connect(chkCardName, &QPushButton::clicked, this, &frmCard::chkCardName_Click);
    txtCardName = new QLineEdit(fraCardName);
    txtCardName->setObjectName(QStringLiteral("txtCardName"));
    // Same rectangle as lblCardName: the edit field takes the label's place during editing.
    txtCardName->setGeometry(10, 20, kRightW - 90, 22);
    txtCardName->hide();
    txtCardName->setToolTip(QStringLiteral("カード名を入力してください。"));
    txtCardName->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    txtCardName->installEventFilter(this);
    chkCardName->installEventFilter(this);
    // The limit is 20 as gfniLenB measures the text, and gfnsLeftB cuts by the same measure.
    // setText moves the caret to the end, so its place is saved and restored, held within the
    // shorter text: caret 21 on a text cut to 20 characters lands at 20. textEdited doesn't fire
    // for setText, so the handler doesn't call itself.
    connect(txtCardName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (gfniLenB(text) > 20) {
            const int caret = txtCardName->cursorPosition();
            ui().beep();
            txtCardName->setText(gfnsLeftB(text, 20));
            txtCardName->setCursorPosition(std::min(caret, int(txtCardName->text().size())));
        }
    });
    // Return ends editing like a click on the button. setChecked doesn't emit clicked, so the
    // handler is called directly, after the state has changed.
    connect(txtCardName, &QLineEdit::returnPressed, this, [this] {
        chkCardName->setChecked(false);
        chkCardName_Click();
    });
    lblCardError = new QLabel(fraCardName);
    lblCardError->setObjectName(QStringLiteral("lblCardError"));
    // Wide enough to cover both the name and the edit button, which ends at kRightW - 12. The
    // filled background below keeps them from showing through.
    lblCardError->setGeometry(10, 20, kRightW - 20, 22);
    lblCardError->setAlignment(Qt::AlignCenter);
    QFont bold = lblCardError->font();
    bold.setBold(true);
    lblCardError->setFont(bold);
    lblCardError->setAutoFillBackground(true);
    lblCardError->hide();

    picLoadMessage = new QLabel(QStringLiteral("カード情報読み込み中"), this);
    picLoadMessage->setObjectName(QStringLiteral("picLoadMessage"));
    // The member has a more general type than QLabel, so the label's own settings need a cast; it
    // holds because the object was made as a QLabel just above.
    static_cast<QLabel*>(picLoadMessage)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(picLoadMessage)->setFrameShape(QFrame::Box);
    picLoadMessage->setAutoFillBackground(true);
    picLoadMessage->setGeometry(kRightX + 50, kGridY + 60, kRightW - 100, 40);
    picLoadMessage->hide();
}

// The data grid and the message frame start at the same corner and take turns; buildPlayers hides
// the message frame at the end.
void frmCard::buildGrids()
{
    // The empty headers only set the number of columns to four, as the header itself is hidden.
    sstCardData = makeGrid(this, "sstCardData", {QString(), QString(), QString(), QString()});
    sstCardData->horizontalHeader()->hide();
    sstCardData->setGeometry(kRightX, kGridY, kRightW, 200);
    sstCardData->setColumnWidth(0, 84);
    sstCardData->setColumnWidth(1, 124);
    // Takes what the first two columns leave: 84 + 124 + the rest comes to kRightW - 4. The fourth
    // column is thereby pushed to the right edge, out of view with the scroll bar off.
    sstCardData->setColumnWidth(2, kRightW - 84 - 124 - 4);
    sstCardData->setColumnWidth(3, 30);
    sstCardData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sstCardData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    fraCardMessage = new QGroupBox(QStringLiteral("メッセージ"), this);
    fraCardMessage->setObjectName(QStringLiteral("fraCardMessage"));
    fraCardMessage->setGeometry(kRightX, kGridY, kRightW, kButtonY - kGridY - 8);
    sstCardMsg = makeGrid(fraCardMessage, "sstCardMsg",
                          {QStringLiteral("ch"), QStringLiteral("メッセージ名"), QStringLiteral("録"),
                           QStringLiteral("時間"), QStringLiteral("fldData"), QStringLiteral("種別"),
                           QStringLiteral("内容")});
    sstCardMsg->setGeometry(8, 20, kRightW - 16, 174);
    sstCardMsg->setColumnWidth(0, 30);
    sstCardMsg->setColumnWidth(1, 150);
    sstCardMsg->setColumnWidth(2, 26);
    sstCardMsg->setColumnWidth(3, 50);
    fraMsgComment = new QGroupBox(QStringLiteral("メッセージ内容"), fraCardMessage);
    fraMsgComment->setObjectName(QStringLiteral("fraMsgComment"));
    fraMsgComment->setGeometry(8, 196, kRightW - 16, 66);
    txtComment = new QPlainTextEdit(fraMsgComment);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->setGeometry(6, 18, kRightW - 28, 42);
    // Shows the selected channel's text; nothing typed stays.
    txtComment->setReadOnly(true);
    txtComment->setTabChangesFocus(true);
    txtComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // m_comment is the text that counts, so it must be set before the control is filled, or the
    // new text is put back at once. setPlainText fires this signal again, and the repetition ends
    // when the two texts compare equal.
    connect(txtComment, &QPlainTextEdit::textChanged, this, [this] {
        if (txtComment->toPlainText() != m_comment)
            txtComment->setPlainText(m_comment);
    });
    auto* remainHead = new QLabel(QStringLiteral("録音残時間"), fraCardMessage);
    remainHead->setGeometry(8, 266, 80, 22);
    lblCardRemain = new QLabel(fraCardMessage);
    lblCardRemain->setObjectName(QStringLiteral("lblCardRemain"));
    lblCardRemain->setGeometry(88, 266, 70, 22);
    lblCardRemain->setFrameShape(QFrame::Panel);
    lblCardRemain->setFrameShadow(QFrame::Sunken);
    lblCardTotal = new QLabel(fraCardMessage);
    lblCardTotal->setObjectName(QStringLiteral("lblCardTotal"));
    lblCardTotal->setToolTip(QStringLiteral("総録音時間"));
    lblCardTotal->setGeometry(164, 266, 60, 22);
    // Starts at 0, which is no channel: the grid's rows pass channels from 1 up.
    lblMsgNo = new QLabel(QStringLiteral("0"), fraCardMessage);
    lblMsgNo->setObjectName(QStringLiteral("lblMsgNo"));
    lblMsgNo->setGeometry(230, 266, 30, 22);
    lblMsgNo->hide();
}

// Index 0 plays the card's message, 1 the chosen file, and stop button 2 is the floating copy. The
// pairs are made alike in the message frame, and then 1 and 2 move to their real parents.
void frmCard::buildPlayers()
{
    for (int i = 0; i < 3; ++i) {
        cmdPlay[size_t(i)] = new QPushButton(QStringLiteral("再生"), fraCardMessage);
        cmdPlay[size_t(i)]->setObjectName(QStringLiteral("cmdPlay_%1").arg(i));
        cmdStop[size_t(i)] = new QPushButton(QStringLiteral("停止"), fraCardMessage);
        cmdStop[size_t(i)]->setObjectName(QStringLiteral("cmdStop_%1").arg(i));
        if (i > 0) {
            cmdPlay[size_t(i)]->hide();
            cmdStop[size_t(i)]->hide();
        }
    }
    cmdPlay[0]->setGeometry(8, 298, 60, 26);
    cmdStop[0]->setGeometry(72, 298, 60, 26);
    // The file player's buttons sit beside the file list; a copy of its stop
    // button floats over the screen while a file plays.
    for (int i = 1; i < 3; ++i) {
        QWidget* holder = i == 1 ? static_cast<QWidget*>(fraFile) : this;
        // setParent hides a widget and its position counts from the new parent, so places are set
        // and show is called only after the move.
        cmdPlay[size_t(i)]->setParent(holder);
        cmdStop[size_t(i)]->setParent(holder);
    }
    // right() is x + width - 1, here kFileW - 61, so the button starts at kFileW - 55 and ends
    // within the frame, level with the list's upper part.
    cmdPlay[1]->setGeometry(lvwFile->geometry().right() + 6, 46, 50, 26);
    cmdStop[1]->setGeometry(lvwFile->geometry().right() + 6, 76, 50, 26);
    cmdPlay[1]->setToolTip(QStringLiteral("選択したファイルを再生します。"));
    cmdStop[1]->setToolTip(QStringLiteral("メッセージの再生を停止します。"));
    cmdStop[2]->setToolTip(cmdStop[1]->toolTip());
    cmdPlay[1]->show();
    cmdStop[1]->show();
    // Nothing is playing at the start, so there is nothing to stop.
    cmdStop[1]->setEnabled(false);
    cmdStop[2]->hide();
    for (int i = 1; i < 3; ++i) {
        connect(cmdStop[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdStop_Click(i); });
    }
    connect(cmdPlay[1], &QPushButton::clicked, this, [this] { cmdPlay_Click(1); });
    cmdPlay[0]->setToolTip(QStringLiteral("選択したメッセージを再生します。"));
    cmdStop[0]->setToolTip(QStringLiteral("メッセージの再生を停止します。"));
    connect(cmdPlay[0], &QPushButton::clicked, this, [this] { cmdPlay_Click(0); });
    connect(cmdStop[0], &QPushButton::clicked, this, [this] { cmdStop_Click(0); });
    // Rows count from 0 and channels from 1, so a click on the first row selects channel 1.
    connect(sstCardMsg, &QTableWidget::cellClicked, this, [this](int row, int) { selectChannel(row + 1); });
    // Replaces makeGrid's settings: here one whole row can be selected, to mark the current
    // channel.
    sstCardMsg->setSelectionMode(QAbstractItemView::SingleSelection);
    sstCardMsg->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The arrow keys choose a channel too.
    sstCardMsg->setFocusPolicy(Qt::StrongFocus);
    sstCardMsg->installEventFilter(this);
    // Debug playback: speed, 連続, and the file player's position and length.
    fraPlayDebug = new QGroupBox(fraCardMessage);
    fraPlayDebug->setObjectName(QStringLiteral("fraPlayDebug"));
    fraPlayDebug->setGeometry(138, 290, kRightW - 146, 50);
    cboSpeed = new QComboBox(fraPlayDebug);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    for (int speed : {50, 100, 150, 200, 250, 300})
        cboSpeed->addItem(QString::number(speed), speed);
    // Entry 1 is 100, the speed chosen at the start. Each entry also carries its number as item
    // data, so the value can be read without parsing the text.
    cboSpeed->setCurrentIndex(1);
    cboSpeed->setGeometry(4, 2, 58, 22);
    chkSequential = new QCheckBox(QStringLiteral("連続"), fraPlayDebug);
    chkSequential->setObjectName(QStringLiteral("chkSequential"));
    chkSequential->setGeometry(68, 2, 60, 22);
    auto timeLabel = [this](const char* name, int x, const QString& tip) {
        auto* l = new QLabel(QStringLiteral(" 0:00.000"), fraPlayDebug);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(tip);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setGeometry(x, 26, 82, 20);
        return l;
    };
    lblMsgPlay = timeLabel("lblMsgPlay", 4, QStringLiteral("再生位置"));
    lblMsgLength = timeLabel("lblMsgLength", 90, QStringLiteral("長さ"));
    fraPlayDebug->hide();
    fraCardMessage->hide();
    fraCardInfo = new QGroupBox(QStringLiteral("カード情報"), this);
    fraCardInfo->setObjectName(QStringLiteral("fraCardInfo"));
    // Placed from the bottom up: the frame's lower edge lies tw(240) above the button row,
    // whatever kInfoH is.
    fraCardInfo->setGeometry(kRightX, kButtonY - tw(240) - kInfoH, kRightW, kInfoH);
    constexpr int kInfoColumnW = (kRightW - 16) / 3;
    // Makes a heading with its value field below it and returns only the field. The heading needs
    // no pointer, because it never changes and fraCardInfo owns it.
    auto infoPair = [this](const QString& head, int column, const char* name) {
        const int x = 8 + column * kInfoColumnW;
        auto* h = new QLabel(head, fraCardInfo);
        h->setGeometry(x, 18, kInfoColumnW - 6, 20);
        auto* v = new QLabel(fraCardInfo);
        v->setObjectName(QLatin1String(name));
        v->setGeometry(x, 38, kInfoColumnW - 6, 22);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        return v;
    };
    lblCardType = infoPair(QStringLiteral("種類"), 0, "lblCardType");
    lblCpuVer = infoPair(QStringLiteral("ファームウェア"), 1, "lblCpuVer");
    lblDataVer = infoPair(QStringLiteral("登録データ"), 2, "lblDataVer");
}

// Places the bottom row from the right: Back, then Help and Print, each kButtonW + 8 further left.
// Refresh stands at the left edge of the right half.
void frmCard::buildButtons()
{
    auto button = [this](const char* name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, kButtonY, kButtonW, kButtonH);
        return b;
    };
    cmdBack = button("cmdBack", QStringLiteral("戻る"), kBackX);
    cmdHelp = button("cmdHelp", QStringLiteral("ヘルプ"), kBackX - kButtonW - 8);
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdPrint = button("cmdPrint", QStringLiteral("印刷"), kBackX - 2 * (kButtonW + 8));
    cmdRefresh = button("cmdRefresh", QStringLiteral("更新"), kRightX);
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    // The topic is worked out at the time of the click, so the help follows the action that is
    // current then.
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), helpTopicFor(actionCode())); });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(printmode::CardInfo, 0); });
    connect(cmdRefresh, &QPushButton::clicked, this, &frmCard::cmdRefresh_Click);

    // Holds a number as text, beginning at -1; lblCardAction beside it begins at 0.
    lblCardStatus = new QLabel(QStringLiteral("-1"), this);
    lblCardStatus->setObjectName(QStringLiteral("lblCardStatus"));
    lblCardStatus->setGeometry(kLeftX, kButtonY + 10, 40, 22);
    lblCardStatus->setFrameShape(QFrame::Box);
    lblCardAction = new QLabel(QStringLiteral("0"), this);
    lblCardAction->setObjectName(QStringLiteral("lblCardAction"));
    lblCardAction->setGeometry(kLeftX + 48, kButtonY + 10, 40, 22);
    lblCardAction->setFrameShape(QFrame::Box);
}

} // namespace mk
