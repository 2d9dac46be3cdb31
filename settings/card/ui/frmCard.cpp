#include "frmCard.h"

#include "CardImageWriter.h"
#include "CardPictures.h"
#include "Caption.h"
#include "Database.h"
#include "DerivedFlags.h"
#include "FileHelpers.h"
#include "Globals.h"
#include "GroupRule.h"
#include "HtmlHelp.h"
#include "MessageFolder.h"
#include "MsgBox.h"
#include "ProjectFile.h"
#include "SettingData.h"
#include "UiPort.h"
#include "ShiftJis.h"
#include "Vocabulary.h"
#include "WaveFile.h"
#include "WavePlayer.h"
#include "WidthConvert.h"
#include "WindowHelpers.h"
#include "frmDataError.h"
#include "frmGetFolder.h"
#include "frmWorking.h"
#include "CardPlay.h"
#include "FilePlayer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>

namespace mk {
namespace {

using namespace card;

constexpr int tw(int twips) { return twips / 15; }

// Layout of the screen, in pixels.
// The left column is wide enough for the longest one-line hint.
constexpr int kLeftX = 8, kLeftW = 358;
constexpr int kActionY = 58, kActionH = 214;
// The message frame has no border: its tab reaches further down.
constexpr int kMessageTabH = kActionH + 10;
constexpr int kRightX = 376, kRightW = 330;
constexpr int kNameY = 4, kNameH = 50;
constexpr int kGridY = kNameY + kNameH + tw(240);
constexpr int kRowH = tw(315);
constexpr int kButtonY = 424, kButtonW = tw(1095), kButtonH = tw(615);
constexpr int kBackX = kRightX + kRightW - kButtonW;
constexpr int kPictureY = 318;
// The card information frame: three headings over their values.
constexpr int kInfoH = 68;
// One tab of the strips above the operation frames.
constexpr int kTabSlot = (kLeftW + 2) / 4;

constexpr int kNoRole = Qt::UserRole + 2;

QTableWidget* makeGrid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->setColumnCount(int(headers.size()));
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(kRowH);
    g->verticalHeader()->setMinimumSectionSize(kRowH);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFocusPolicy(Qt::NoFocus);
    g->setShowGrid(true);
    g->setItemDelegate(new GroupRuleDelegate(g));
    g->setWordWrap(false);
    return g;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* i = new QTableWidgetItem(text);
    i->setBackground(Qt::white);
    return i;
}

// The button text colour itself: the screen is disabled while it refreshes
// or runs an action, and its palette would then give the greyed variant.
QColor buttonTextColour() { return QApplication::palette().color(QPalette::Active, QPalette::ButtonText); }

QLabel* hint(QWidget* parent, const char* name, const QString& text, QRect geo)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: red;"));
    QFont f = l->font();
    f.setPixelSize(11);
    l->setFont(f);
    l->setGeometry(geo);
    l->setWordWrap(false);
    return l;
}


} // namespace


bool& frmCard::useStandbyGuard()
{
    static bool on = true;
    return on;
}

frmCard::frmCard(QWidget* parent)
    : FormBase(QStringLiteral("frmCard"), parent)
{
    pldMK586ENL = new Pld_MkEnl(this);
    pldMK586ENL->setObjectName(QStringLiteral("pldMK586ENL"));
    m_control = std::make_unique<PldCardControl>(*pldMK586ENL);
    m_engine = std::make_unique<CardEngine>(*m_control, *this);
    connect(pldMK586ENL, &Pld_MkEnl::StatusChange, this, &frmCard::pldStatusChange);
    connect(pldMK586ENL, &Pld_MkEnl::PositionChange, this, &frmCard::pldPositionChange);
    buildControls();
    formLoad();
}

frmCard::~frmCard() = default;

void frmCard::buildControls()
{
    setCaption(QStringLiteral("カード"));

    // --- tab strips ----------------------------------------------------------
    auto* tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    picCard_0 = new QWidget(this);
    picCard_0->setObjectName(QStringLiteral("picCard_0"));
    picCard_1 = new QWidget(this);
    picCard_1->setObjectName(QStringLiteral("picCard_1"));
    for (QWidget* strip : {picCard_0, picCard_1}) {
        strip->setGeometry(kLeftX, 6, kLeftW, 46);
        strip->installEventFilter(this);
    }
    struct TabDef {
        int index;
        QWidget* strip;
        int slot;
        const char* text;
    };
    const TabDef defs[] = {{0, picCard_0, 0, "登録データ"},   {1, picCard_0, 1, "メッセージ"},
                           {3, picCard_0, 2, "集計データ"},   {2, picCard_0, 3, "コピー／\n初期化"},
                           {5, picCard_1, 0, "回線設定"},     {4, picCard_1, 1, "工事試験設定"},
                           {6, picCard_1, 2, "ファームウェア"}};
    for (const TabDef& d : defs) {
        auto* b = new QPushButton(QString::fromUtf8(d.text), d.strip);
        b->setObjectName(QStringLiteral("optCard_%1").arg(d.index));
        b->setCheckable(true);
        b->setGeometry(d.slot * kTabSlot, 2, kTabSlot - 2, 42);
        tabs->addButton(b, d.index);
        optCard[size_t(d.index)] = b;
        connect(b, &QPushButton::clicked, this, [this, i = d.index] { optCard_Click(i); });
    }

    // --- operation frames ------------------------------------------------------
    auto radio = [](QWidget* parent, const QString& name, const QString& text, int x, int y) {
        auto* r = new QRadioButton(text, parent);
        r->setObjectName(name);
        r->move(x, y);
        r->adjustSize();
        return r;
    };
    auto execute = [this](QWidget* parent, int index, QPoint at) {
        auto* b = new QPushButton(QStringLiteral("実行"), parent);
        b->setObjectName(QStringLiteral("cmdExecute_%1").arg(index));
        b->setToolTip(QStringLiteral("選択した操作を実行します。"));
        b->setGeometry(at.x(), at.y(), kButtonW, kButtonH);
        cmdExecute[size_t(index)] = b;
        connect(b, &QPushButton::clicked, this, [this, index] { cmdExecute_Click(index); });
    };
    const QPoint execAt(kLeftW - kButtonW - 10, kActionH - kButtonH - 10);
    for (int i = 0; i < kCardTabs; ++i) {
        auto* f = new QGroupBox(QStringLiteral("操作選択"), this);
        f->setObjectName(QStringLiteral("fraAction_%1").arg(i));
        f->setGeometry(kLeftX, kActionY, kLeftW, kActionH);
        fraAction[size_t(i)] = f;
    }
    auto connectGroup = [this](auto& buttons, OptionGroup group) {
        for (size_t i = 0; i < buttons.size(); ++i)
            connect(buttons[i], &QRadioButton::toggled, this, [this, group, i](bool on) {
                if (on)
                    selectOption(group, int(i));
            });
    };

    // 登録データ
    QGroupBox* f = fraAction[0];
    optData[0] = radio(f, QStringLiteral("optData_0"), QStringLiteral("登録データをカードに書き込む"), 12, 26);
    chkMsgData = new QCheckBox(QStringLiteral("割り付けした音声ファイルも書き込む"), f);
    chkMsgData->setObjectName(QStringLiteral("chkMsgData"));
    chkMsgData->move(34, 50);
    chkMsgData->adjustSize();
    chkMsgData->installEventFilter(this);
    connect(chkMsgData, &QCheckBox::clicked, this, &frmCard::chkMsgData_Click);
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
    lblHint[1]->hide();
    connect(optMsgData[0], &QRadioButton::toggled, this, [this](bool on) {
        lblHint[0]->setVisible(!on);
        lblHint[1]->setVisible(on);
    });
    optData[1] = radio(f, QStringLiteral("optData_1"), QStringLiteral("登録データをカードから読み込む"), 12, 118);
    execute(f, 0, execAt);
    connectGroup(optData, OptionGroup::Data);

    // メッセージ
    f = fraAction[1];
    tabMessage = new QTabWidget(f);
    tabMessage->setObjectName(QStringLiteral("tabMessage"));
    tabMessage->setGeometry(8, 20, kLeftW - 16, kMessageTabH);
    f->resize(kLeftW, kMessageTabH + 24);
    for (int p = 0; p < 2; ++p) {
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
    execute(fraTabMessage[0], 1, QPoint(kPageW - kButtonW - 4, 0));
    fraFile = new QGroupBox(QStringLiteral("書き込むファイル"), fraTabMessage[0]);
    fraFile->setObjectName(QStringLiteral("fraFile"));
    fraFile->setGeometry(2, 42, kPageW - 4, 146);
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
    lvwFile->setGeometry(6, 44, kFileW - 66, 56);
    lvwFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvwFile->setRootIsDecorated(false);
    lvwFile->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("時間")});
    lvwFile->setHeaderHidden(true);
    lvwFile->setColumnWidth(0, kFileW - 66 - 76);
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
    lblFileName->hide();
    const QPoint pageExec(kPageW - kButtonW - 4, kMessageTabH - kButtonH - 36);
    optAllMessage[2] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_2"), QStringLiteral("すべてのメッセージをカードに書き込む"), 8, 6);
    optAllMessage[1] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_1"), QStringLiteral("すべてのメッセージをカードから読み込む"), 8, 28);
    optAllMessage[0] = radio(fraTabMessage[1], QStringLiteral("optAllMessage_0"), QStringLiteral("すべてのメッセージを消去する"), 8, 50);
    const QString fixedName = QStringLiteral("※ファイル名は'Msg_**.wav'で固定です。\n　（'**'はメッセージ番号です。）");
    lblHint[7] = hint(fraTabMessage[1], "lblHint_7", fixedName, QRect(8, 74, kLeftW - 40, 30));
    lblHint[8] = hint(fraTabMessage[1], "lblHint_8", fixedName + QStringLiteral("\n※メッセージはすべて上書きされます。"),
                      QRect(8, 74, kLeftW - 40, 44));
    lblHint[7]->hide();
    lblHint[8]->hide();
    execute(fraTabMessage[1], 2, pageExec);
    connectGroup(optSingle, OptionGroup::Single);
    connectGroup(optAllMessage, OptionGroup::AllMessage);
    connect(tabMessage, &QTabWidget::currentChanged, this, &frmCard::tabMessage_Click);

    // コピー／初期化
    f = fraAction[2];
    optAllData[0] = radio(f, QStringLiteral("optAllData_0"), QStringLiteral("すべてのデータを工場出荷時の状態にする"), 12, 24);
    optAllData[1] = radio(f, QStringLiteral("optAllData_1"), QStringLiteral("すべてのデータを別のカードにコピーする"), 12, 48);
    lblHint[2] = hint(f, "lblHint_2", QStringLiteral("※但し、コピー先のカードの集計データは消去されます。"), QRect(32, 68, kLeftW - 40, 16));
    optAllData[3] = radio(f, QStringLiteral("optAllData_3"), QStringLiteral("すべてのデータをパソコンからカードにコピーする"), 12, 88);
    lblHint[4] = hint(f, "lblHint_4", QStringLiteral("※但し、カードの集計データは消去されます。"), QRect(32, 108, kLeftW - 40, 16));
    optAllData[2] = radio(f, QStringLiteral("optAllData_2"), QStringLiteral("すべてのデータをカードからパソコンにコピーする"), 12, 128);
    lblHint[3] = hint(f, "lblHint_3", QString(), QRect(32, 148, kLeftW - 40, 16));
    lblHint[3]->hide();
    optAllData[4] = radio(f, QStringLiteral("optAllData_4"), QStringLiteral("すべてのデータを消去する"), 12, 152);
    execute(f, 3, execAt);
    connectGroup(optAllData, OptionGroup::AllData);

    // 集計データ
    f = fraAction[3];
    optTotal[0] = radio(f, QStringLiteral("optTotal_0"), QStringLiteral("すべての集計データをファイルに保存する"), 12, 26);
    Label1 = hint(f, "Label1", QStringLiteral("※CSV(カンマ区切)形式で保存されます。"), QRect(32, 48, kLeftW - 40, 16));
    optTotal[1] = radio(f, QStringLiteral("optTotal_1"), QStringLiteral("すべての集計データをクリア（消去）する"), 12, 74);
    execute(f, 4, execAt);
    connectGroup(optTotal, OptionGroup::Total);

    // 工事試験設定
    f = fraAction[4];
    optOperation[0] = radio(f, QStringLiteral("optOperation_0"), QStringLiteral("回線設定、工事試験設定をカードに書き込む"), 12, 26);
    optOperation[1] = radio(f, QStringLiteral("optOperation_1"), QStringLiteral("回線設定、工事試験設定をカードから読み込む"), 12, 50);
    lblHint[5] = hint(f, "lblHint_5",
                      QStringLiteral("※工事試験応答メッセージ（93ch）、工事試験着信案内（94ch）は読み込みません。"),
                      QRect(32, 70, kLeftW - 40, 30));
    lblHint[5]->setWordWrap(true);
    optOperation[2] = radio(f, QStringLiteral("optOperation_2"), QStringLiteral("工事試験設定を消去する"), 12, 94);
    lblHint[6] = hint(f, "lblHint_6", QStringLiteral("※回線設定は消去されません。"), QRect(32, 114, kLeftW - 40, 16));
    execute(f, 5, execAt);
    connectGroup(optOperation, OptionGroup::Operation);

    // 回線設定
    f = fraAction[5];
    optLine[0] = radio(f, QStringLiteral("optLine_0"), QStringLiteral("回線設定をカードから読み込む"), 12, 26);
    optLine[1] = radio(f, QStringLiteral("optLine_1"), QStringLiteral("回線設定をカードに書き込む"), 12, 50);
    execute(f, 6, execAt);
    connectGroup(optLine, OptionGroup::Line);

    // ファームウェア
    f = fraAction[6];
    optVerUp[0] = radio(f, QStringLiteral("optVerUp_0"), QStringLiteral("バージョンアップするデータを書き込む"), 12, 26);
    optVerUp[1] = radio(f, QStringLiteral("optVerUp_1"), QStringLiteral("バージョンアップするデータを消去する"), 12, 50);
    execute(f, 7, execAt);
    connectGroup(optVerUp, OptionGroup::VerUp);

    lblHintOperation = new QLabel(QStringLiteral("※これは工事試験用の設定です。試験終了後はデータを消去    して下さい。"), this);
    lblHintOperation->setObjectName(QStringLiteral("lblHintOperation"));
    lblHintOperation->setGeometry(kLeftX, kActionY + kActionH + tw(120), kLeftW, 34);
    lblHintOperation->setAlignment(Qt::AlignCenter);
    lblHintOperation->setWordWrap(true);
    lblHintOperation->setAutoFillBackground(true);
    lblHintOperation->hide();
    tmrBlink = new QTimer(this);
    tmrBlink->setInterval(500);
    connect(tmrBlink, &QTimer::timeout, this, &frmCard::tmrBlink_Timer);

    // --- action picture ------------------------------------------------------------
    imgCard = new QLabel(this);
    imgCard->setObjectName(QStringLiteral("imgCard"));
    imgCard->setPixmap(cardPicture());
    imgCard->setGeometry(kLeftX + 40, kPictureY, 48, 60);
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
    imgTrashcan->setGeometry(kLeftX + 190, kPictureY + 2, 48, 56);
    imgTrashcan->hide();
    for (int k = 0; k < 5; ++k) {
        auto* d = new QLabel(this);
        d->setObjectName(QStringLiteral("imgData_%1").arg(k));
        d->setGeometry(kLeftX + 40 + k * 44, kPictureY + 68, 36, 36);
        d->setPixmap(dataIcon(k + 1, false));
        imgData[size_t(k)] = d;
    }

    // --- card name and status --------------------------------------------------------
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
    chkCardName->setCheckable(true);
    chkCardName->setGeometry(kRightW - 72, 18, 60, 26);
    connect(chkCardName, &QPushButton::clicked, this, &frmCard::chkCardName_Click);
    txtCardName = new QLineEdit(fraCardName);
    txtCardName->setObjectName(QStringLiteral("txtCardName"));
    txtCardName->setGeometry(10, 20, kRightW - 90, 22);
    txtCardName->hide();
    txtCardName->setToolTip(QStringLiteral("カード名を入力してください。"));
    txtCardName->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    txtCardName->installEventFilter(this);
    chkCardName->installEventFilter(this);
    connect(txtCardName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (gfniLenB(text) > 20) {
            const int caret = txtCardName->cursorPosition();
            ui().beep();
            txtCardName->setText(gfnsLeftB(text, 20));
            txtCardName->setCursorPosition(std::min(caret, int(txtCardName->text().size())));
        }
    });
    connect(txtCardName, &QLineEdit::returnPressed, this, [this] {
        chkCardName->setChecked(false);
        chkCardName_Click();
    });
    lblCardError = new QLabel(fraCardName);
    lblCardError->setObjectName(QStringLiteral("lblCardError"));
    lblCardError->setGeometry(10, 20, kRightW - 20, 22);
    lblCardError->setAlignment(Qt::AlignCenter);
    QFont bold = lblCardError->font();
    bold.setBold(true);
    lblCardError->setFont(bold);
    lblCardError->setAutoFillBackground(true);
    lblCardError->hide();

    picLoadMessage = new QLabel(QStringLiteral("カード情報読み込み中"), this);
    picLoadMessage->setObjectName(QStringLiteral("picLoadMessage"));
    static_cast<QLabel*>(picLoadMessage)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(picLoadMessage)->setFrameShape(QFrame::Box);
    picLoadMessage->setAutoFillBackground(true);
    picLoadMessage->setGeometry(kRightX + 50, kGridY + 60, kRightW - 100, 40);
    picLoadMessage->hide();

    // --- grids -------------------------------------------------------------------------
    sstCardData = makeGrid(this, "sstCardData", {QString(), QString(), QString(), QString()});
    sstCardData->horizontalHeader()->hide();
    sstCardData->setGeometry(kRightX, kGridY, kRightW, 200);
    sstCardData->setColumnWidth(0, 84);
    sstCardData->setColumnWidth(1, 124);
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
    // Shows the selected channel's text; nothing typed stays (the Tag is put back).
    txtComment->setReadOnly(true);
    txtComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(txtComment, &QPlainTextEdit::textChanged, this, [this] {
        const QString tag = txtComment->property("Tag").toString();
        if (txtComment->toPlainText() != tag)
            txtComment->setPlainText(tag);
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
    lblMsgNo = new QLabel(QStringLiteral("0"), fraCardMessage);
    lblMsgNo->setObjectName(QStringLiteral("lblMsgNo"));
    lblMsgNo->setGeometry(230, 266, 30, 22);
    lblMsgNo->hide();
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
        cmdPlay[size_t(i)]->setParent(holder);
        cmdStop[size_t(i)]->setParent(holder);
    }
    cmdPlay[1]->setGeometry(lvwFile->geometry().right() + 6, 46, 50, 26);
    cmdStop[1]->setGeometry(lvwFile->geometry().right() + 6, 76, 50, 26);
    cmdPlay[1]->setToolTip(QStringLiteral("選択したファイルを再生します。"));
    cmdStop[1]->setToolTip(QStringLiteral("メッセージの再生を停止します。"));
    cmdStop[2]->setToolTip(cmdStop[1]->toolTip());
    cmdPlay[1]->show();
    cmdStop[1]->show();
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
    connect(sstCardMsg, &QTableWidget::cellClicked, this, [this](int row, int) {
        lblMsgNo->setText(QString::number(row + 1));
        lblMsgNo_Change();
    });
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
    cboSpeed->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"),
                        QStringLiteral("250"), QStringLiteral("300")});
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
    fraCardInfo->setGeometry(kRightX, kButtonY - tw(240) - kInfoH, kRightW, kInfoH);
    constexpr int kInfoColumnW = (kRightW - 16) / 3;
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

    // --- buttons and debug labels ----------------------------------------------------------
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
    connect(cmdHelp, &QPushButton::clicked, this, [this] { gsbShowHelp(window(), helpTopicFor(actionCode())); });
    connect(cmdPrint, &QPushButton::clicked, this, [] { gsbPrint(27, 0); });
    connect(cmdRefresh, &QPushButton::clicked, this, &frmCard::cmdRefresh_Click);

    lblCardStatus = new QLabel(QStringLiteral("-1"), this);
    lblCardStatus->setObjectName(QStringLiteral("lblCardStatus"));
    lblCardStatus->setGeometry(kLeftX, kButtonY + 10, 40, 22);
    lblCardStatus->setFrameShape(QFrame::Box);
    lblCardAction = new QLabel(QStringLiteral("0"), this);
    lblCardAction->setObjectName(QStringLiteral("lblCardAction"));
    lblCardAction->setGeometry(kLeftX + 48, kButtonY + 10, 40, 22);
    lblCardAction->setFrameShape(QFrame::Box);

    setFixedSize(kBackX + kButtonW + tw(120), kButtonY + kButtonH + tw(120));
}

void frmCard::formLoad()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->move(0, 0);
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    gsbGetSettingData();
    gsbSetMessageUse();
    copyCardTable();
    chkMsgData->setChecked(loadMsgDataOption());

    // All operation frames share one place; the message frame's has no title.
    fraAction[1]->setTitle(QString());
    fraAction[1]->setFlat(true);
    tabMessage->setCurrentIndex(0);
    cboSpeed->setCurrentIndex(1);

    lblPath->setText(messageFolder());

    gsbKillFile(CardEngine::appFile(QStringLiteral("WriteCard.dat")));
    pfnlMakeCardData(CardEngine::appFile(QStringLiteral("WriteCard.dat")), false, false, false, false);
    psbSetMessageGrid();
    psbShowCardData();
    fleFile_PathChange();

    // Debug and service elements.
    fraCardInfo->setVisible(gfService);
    if (gfService) {
        // The card information sits above 戻る, below everything else the
        // right column shows: the button row moves down to make room.
        const int down = kInfoH + tw(240);
        for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, cmdRefresh, lblCardStatus,
                                                          lblCardAction})
            w->move(w->x(), w->y() + down);
        setFixedSize(width(), height() + down);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblCardStatus, cmdRefresh, lblCardAction, cmdPrint, optVerUp[1],
                                                      optOperation[1], lblHint[5], optAllData[4], optMsgData[0],
                                                      optMsgData[1], lblCardTotal, lblMsgNo, fraPlayDebug, lblFileName})
        w->setVisible(gfDebug);
    optLine[1]->setVisible(gfDebug);
    if (gfDebug) {
        fraRegistMsg->setFlat(false);
        fraRegistMsg->setStyleSheet(QString());
        fraRegistMsg->setGeometry(22, 72, kLeftW - 26, 82);
        for (QLabel* l : {lblHint[0], lblHint[1]})
            l->setGeometry(6, 48, kLeftW - 38, 16);
        optData[1]->move(12, 158);
        // Room for the two lines of the debug option's hint.
        optOperation[2]->move(12, 108);
        lblHint[6]->move(32, 128);
    }
    for (int c = 4; c < 7; ++c)
        sstCardMsg->setColumnHidden(c, !gfDebug);
    sstCardMsg->setColumnWidth(3, gfDebug ? 70 : 50);  // the debug form carries milliseconds
    sstCardData->setColumnHidden(3, !gfDebug);
}

// --- opening and closing ------------------------------------------------------------------

void frmCard::msbShowForm(QWidget* objForm, int lCardAction)
{
    beginShow(objForm);
    for (QPushButton* b : optCard)
        b->setEnabled(gfDebug);
    picCard_0->hide();
    picCard_1->hide();
    const CardOpening opening = openingFor(lCardAction);
    (opening.strip == 0 ? picCard_0 : picCard_1)->show();
    for (int t = 0; t < kCardTabs; ++t)
        if (opening.enabled[size_t(t)])
            optCard[size_t(t)]->setEnabled(true);
    optCard[size_t(opening.tab)]->setChecked(true);
    optCard_Click(opening.tab);
    if (opening.tab == kTabMessage && tabMessage->currentIndex() != opening.messagePage)
        tabMessage->setCurrentIndex(opening.messagePage);
    selectOption(opening.group, opening.option);
    setCaption(gfShowNumber ? opening.caption : QStringLiteral("カード"));

    const bool lineRoad = Tag == QLatin1String("frmWelcome") && lCardAction == 18;
    endShow(cmdBack, lineRoad ? QStringLiteral("回線設定へ戻ります。") : QString());
    repaint();
    if (lineRoad)
        gfniMsgBox(303);
    cmdRefresh_Click();
    if (useStandbyGuard())
        pldMK586ENL->setDozeward(true);
    pldMK586ENL->setAutoRead(false);
    pldMK586ENL->setCheckInterval(1000);
    pldMK586ENL->setUpDateInterval(500);
    pldMK586ENL->setCheckCard(true);
    pldMK586ENL->setEnabled(true);
    gsbSetFocus(cmdBack);
}

void frmCard::msbBackForm(const QString& sFormName, int16_t iInfo) { FormBase::msbBackForm(sFormName, iInfo); }

void frmCard::saveOnUnload()
{
    cmdStop_Click(1);
    tmrBlink->stop();
    pldMK586ENL->setEnabled(false);
    pldMK586ENL->StopMessage();
    pldMK586ENL->setDozeward(false);
    lastMessageFolder() = lblPath->text();
    gsbDropTable(gdbData, QStringLiteral("tblCard"));
    for (const char* f : {"WriteCard.dat", "ReadCard.dat", "Temp.dat"})
        gsbKillFile(CardEngine::appFile(QLatin1String(f)));
    m_lineRoad = Tag == QLatin1String("frmWelcome") && optCard[kTabLine]->isChecked();
}

bool frmCard::returnToOpener()
{
    // On the welcome window's road the line settings editor follows.
    if (m_lineRoad && openScreen(QStringLiteral("frmSetting"), this, {1, 0}))
        return false;
    return true;
}

// --- selection ----------------------------------------------------------------------------

int frmCard::actionCode() const { return lblCardAction->text().toInt(); }

void frmCard::setAction(int code)
{
    lblCardAction->setText(QString::number(code));
    lblCardAction_Change();
}

void frmCard::optCard_Click(int i)
{
    fraCardMessage->hide();
    sstCardData->hide();
    for (QGroupBox* f : fraAction)
        f->hide();
    fraCardInfo->setVisible(gfService);
    fraCardInfo->move(kRightX, cmdBack->y() - tw(240) - kInfoH);
    lblHintOperation->hide();
    tmrBlink->stop();
    if (i < 0 || i >= kCardTabs)
        return;
    optCard[size_t(i)]->setChecked(true);
    fraAction[size_t(i)]->show();
    QPushButton* focus = nullptr;
    switch (i) {
    case kTabRegist:
        sstCardData->show();
        selectOption(OptionGroup::Data, 0);
        focus = cmdExecute[0];
        break;
    case kTabMessage:
        fraCardMessage->show();
        if (tabMessage->currentIndex() != 0)
            tabMessage->setCurrentIndex(0);
        else
            tabMessage_Click(0);
        focus = cmdExecute[1];
        break;
    case kTabAllData:
        sstCardData->show();
        selectOption(OptionGroup::AllData, 0);
        focus = cmdExecute[3];
        break;
    case kTabTotal:
        sstCardData->show();
        selectOption(OptionGroup::Total, 0);
        focus = cmdExecute[4];
        break;
    case kTabOperation:
        sstCardData->show();
        selectOption(OptionGroup::Operation, 0);
        lblHintOperation->move(kLeftX, fraAction[4]->geometry().bottom() + 1 + tw(120));
        lblHintOperation->show();
        tmrBlink_Timer();
        tmrBlink->start();
        focus = cmdExecute[5];
        break;
    case kTabLine:
        sstCardData->show();
        selectOption(OptionGroup::Line, 0);
        focus = cmdExecute[6];
        break;
    case kTabVerUp:
        sstCardData->show();
        fraCardInfo->show();
        selectOption(OptionGroup::VerUp, 0);
        fraCardInfo->move(kRightX, sstCardData->geometry().bottom() + 1 + tw(360));
        focus = cmdExecute[7];
        break;
    default: break;
    }
    if (focus)
        gsbSetFocus(focus);
}

void frmCard::selectOption(OptionGroup group, int index)
{
    QRadioButton* r = nullptr;
    switch (group) {
    case OptionGroup::Data: r = optData[size_t(index)]; break;
    case OptionGroup::Single: r = optSingle[size_t(index)]; break;
    case OptionGroup::AllMessage: r = optAllMessage[size_t(index)]; break;
    case OptionGroup::AllData: r = optAllData[size_t(index)]; break;
    case OptionGroup::Total: r = optTotal[size_t(index)]; break;
    case OptionGroup::Operation: r = optOperation[size_t(index)]; break;
    case OptionGroup::Line: r = optLine[size_t(index)]; break;
    case OptionGroup::VerUp: r = optVerUp[size_t(index)]; break;
    }
    if (!r->isChecked()) {
        const QSignalBlocker block(r);
        r->setChecked(true);
    }
    setAction(actionForOption(group, index, chkMsgData->isChecked()));
    if (group == OptionGroup::Data) {
        chkMsgData->setEnabled(index == 0);
        fraRegistMsg->setEnabled(index == 0);
        chkMsgData_Click();
    }
    if (group == OptionGroup::AllMessage) {
        lblHint[7]->setVisible(index == 1);
        lblHint[8]->setVisible(index == 2);
    }
}

void frmCard::chkMsgData_Click()
{
    const bool on = optData[0]->isChecked() && chkMsgData->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{optMsgData[0], optMsgData[1], lblHint[0], lblHint[1]})
        w->setEnabled(on);
    if (optData[0]->isChecked())
        setAction(on ? 2 : 1);
}

void frmCard::tabMessage_Click(int page)
{
    fraTabMessage[0]->setEnabled(page == 0);
    fraTabMessage[1]->setEnabled(page == 1);
    if (page == 0) {
        selectOption(OptionGroup::Single, 0);
        sstCardMsg->setSelectionMode(QAbstractItemView::SingleSelection);
        fraMsgComment->show();
        lblMsgNo->setText(QStringLiteral("1"));
    } else {
        selectOption(OptionGroup::AllMessage, 0);
        sstCardMsg->setSelectionMode(QAbstractItemView::NoSelection);
        sstCardMsg->clearSelection();
        fraMsgComment->hide();
        lblMsgNo->setText(QStringLiteral("-1"));
    }
    lblMsgNo_Change();
    const bool single = page == 0;
    cmdPlay[0]->setEnabled(single && m_state == 0);
    cmdStop[0]->setEnabled(single && (m_state == 0 || m_state == 2));
}

void frmCard::lblCardAction_Change()
{
    const ActionPicture p = actionPicture(actionCode());
    const Arrow arrows[] = {Arrow::ToCard, Arrow::ToComputer, Arrow::CardToCard, Arrow::Erase};
    for (int i = 0; i < 4; ++i)
        imgArrow[size_t(i)]->setVisible(arrows[i] == p.arrow);
    imgMyComputer->setVisible(p.arrow != Arrow::Erase);
    imgTrashcan->setVisible(p.arrow == Arrow::Erase);
    for (int k = 0; k < 5; ++k)
        imgData[size_t(k)]->setPixmap(dataIcon(k + 1, p.lit[size_t(k)]));
    if (p.firmware)
        imgData[3]->setPixmap(dataIcon(6, p.lit[dkMessage]));
    if (!p.keepsGrid())
        applyGridFilter();
}

void frmCard::applyGridFilter()
{
    const int code = actionCode();
    const bool wasVisible = !sstCardData->isHidden();
    sstCardData->hide();
    int shown = 0;
    for (int r = 0; r < sstCardData->rowCount(); ++r) {
        const QTableWidgetItem* t = sstCardData->item(r, 3);
        const bool show = t && gridRowShown(t->text().toInt(), code, gfDebug);
        sstCardData->setRowHidden(r, !show);
        if (show) {
            sstCardData->setRowHeight(r, kRowH);
            ++shown;
        }
    }
    sstCardData->resize(kRightW, shown * kRowH + 4);
    sstCardData->setVisible(wasVisible);
}

QStringList frmCard::shownGridItems() const
{
    QStringList out;
    for (int r = 0; r < sstCardData->rowCount(); ++r)
        if (!sstCardData->isRowHidden(r))
            out << sstCardData->item(r, 0)->data(kNoRole).toString();
    return out;
}

void frmCard::tmrBlink_Timer()
{
    const bool phase = !lblHintOperation->property("blink").toString().isEmpty();
    QPalette pal = lblHintOperation->palette();
    const QColor face = palette().color(QPalette::Button);
    pal.setColor(QPalette::WindowText, phase ? face : QColor(Qt::red));
    pal.setColor(QPalette::Window, phase ? QColor(Qt::red) : face);
    lblHintOperation->setPalette(pal);
    lblHintOperation->setProperty("blink", phase ? QString() : QStringLiteral("1"));
}

void frmCard::picCard_DblClick(int)
{
    if (!gfDebug)
        return;
    const bool first = !picCard_0->isHidden();
    picCard_0->setVisible(!first);
    picCard_1->setVisible(first);
    const int tab = first ? kTabLine : kTabRegist;
    optCard_Click(tab);
}

bool frmCard::eventFilter(QObject* watched, QEvent* ev)
{
    if (watched == sstCardMsg && ev->type() == QEvent::KeyRelease
        && sstCardMsg->selectionMode() != QAbstractItemView::NoSelection && sstCardMsg->currentRow() >= 0) {
        lblMsgNo->setText(QString::number(sstCardMsg->currentRow() + 1));
        lblMsgNo_Change();
    }
    if (ev->type() == QEvent::FocusOut && (watched == txtCardName || watched == chkCardName)) {
        // Another window taking the focus leaves the edit as it is.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(ev)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) {
            if (watched == txtCardName)
                txtCardName_LostFocus();
            else
                chkCardName_LostFocus();
        }
    }
    if (ev->type() == QEvent::MouseButtonDblClick && (watched == picCard_0 || watched == picCard_1))
        picCard_DblClick(watched == picCard_0 ? 0 : 1);
    if (watched == chkMsgData && ev->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::RightButton) {
            if (me->modifiers() == Qt::ControlModifier) {
                storeMsgDataOption(chkMsgData->isChecked());
                ui().beep();
            }
            return true;
        }
    }
    if (watched == chkMsgData && ev->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(ev)->button() == Qt::RightButton)
        return true;
    return FormBase::eventFilter(watched, ev);
}

// --- card state, refresh and display ----------------------------------------------------------

void frmCard::psbSetCardState(int iState)
{
    m_state = iState;
    if (iState == 2)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (iState == 0)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    if (iState == 0 || iState == 2) {
        cmdBack->setEnabled(iState == 0);
        cmdRefresh->setEnabled(iState == 0);
    }
    const bool usable = iState == 0;
    for (QGroupBox* f : fraAction)
        f->setEnabled(usable);
    for (QPushButton* b : cmdExecute)
        b->setEnabled(usable);
    cmdPlay[0]->setEnabled(usable);
    cmdPlay[1]->setEnabled(usable);
    cmdStop[1]->setEnabled(usable);
    chkCardName->setEnabled(usable);
    cmdFolder->setEnabled(usable);
    lvwFile->setEnabled(usable);
    sstCardData->setEnabled(usable);
    sstCardMsg->setEnabled(usable);
    cmdPrint->setEnabled(usable);
    picCard_0->setEnabled(usable);
    picCard_1->setEnabled(usable);
    cmdStop[0]->setEnabled(iState == 0 || iState == 2);
    for (QRadioButton* o : optAllData)
        o->setEnabled(usable);
    if (iState == 1) {
        optAllData[0]->setEnabled(true);
        optAllData[4]->setEnabled(true);
        picCard_0->setEnabled(true);
        optCard[kTabAllData]->setEnabled(true);
        fraAction[kTabAllData]->setEnabled(true);
        cmdExecute[3]->setEnabled(true);
        optCard_Click(kTabAllData);
        selectOption(OptionGroup::AllData, 0);
    }
    if (lblMsgNo->text().toInt() <= 0) {
        cmdPlay[0]->setEnabled(false);
        cmdStop[0]->setEnabled(false);
    }
    cboSpeed->setEnabled(gfDebug && usable);
}

void frmCard::cmdRefresh_Click()
{
    cmdRefresh->setEnabled(false);
    psbRefreshCard(true);
    cmdRefresh->setEnabled(true);
}

void frmCard::psbRefreshCard(bool fForce)
{
    // An open name edit ends here, unless the user is on 編集 itself.
    if (chkCardName->isChecked())
        txtCardName_LostFocus();
    const int before = m_state;
    setFrameEnabled(false);
    setEnabled(false);
    ui().setBusy(true);
    psbSetCardState(3);
    if (cmdStop[2]->isVisible()) {
        cmdStop[1]->setProperty("Tag", QStringLiteral("Refresh"));
        cmdStop_Click(1);
        ui().processEvents();
    }
    cmdStop[1]->setProperty("Tag", QString());
    picLoadMessage->show();
    picLoadMessage->raise();
    picLoadMessage->repaint();
    const RefreshView v = m_engine->refreshCard(fForce);
    if (!v.unchanged) {
        lblCardStatus->setText(QString::number(v.code));
        lblCardStatus->setToolTip(v.statusTip);
        lblCardError->setText(v.errorCaption);
        lblCardError->setToolTip(v.errorTip);
        QPalette pal = lblCardError->palette();
        pal.setColor(QPalette::WindowText, v.errorRed ? QColor(255, 0, 0) : buttonTextColour());
        lblCardError->setPalette(pal);
        lblCardError->setVisible(v.errorVisible);
        psbShowCardData();
    }
    chkCardName->setVisible(lblCardError->isHidden());
    picLoadMessage->hide();
    psbSetCardState(v.unchanged ? before : v.state);
    setEnabled(true);
    setFrameEnabled(true);
    ui().setBusy(false);
}

void frmCard::psbShowCardData()
{
    // Labels.
    {
        sql::Statement st = gdbData.prepare(
            QStringLiteral("SELECT fldNo, fldData FROM tblCard WHERE fldType = 0 ORDER BY fldNo"));
        while (st.step()) {
            const QString d = st.columnText(1);
            switch (st.columnInt(0)) {
            case 51: lblCardName->setText(d); break;
            case 52: lblCpuVer->setText(d); break;
            case 53: lblDataVer->setText(d); break;
            case 54:
                lblCardRemain->setText(gfnsFormatMsec(std::int32_t(leadingNumber(d)), gfDebug));
                lblCardRemain->setProperty("Tag", d);
                break;
            case 55:
                lblCardType->setText(d);
                lblCardType->setProperty("Tag", d);
                break;
            case 56:
                if (gfDebug)
                    lblCardType->setToolTip(d);
                break;
            case 57:
                lblCardTotal->setText(gfnsFormatMsec(std::int32_t(leadingNumber(d)), gfDebug));
                lblCardTotal->setProperty("Tag", d);
                break;
            default: break;
            }
        }
    }
    // The card data grid.
    const bool visible = !sstCardData->isHidden();
    sstCardData->hide();
    sstCardData->setUpdatesEnabled(false);
    sstCardData->clearContents();
    sstCardData->setRowCount(0);
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldNo, fldType, fldKind, fldItem, fldData FROM tblCard WHERE fldType NOT IN (0, 4) ORDER BY fldType, fldNo"));
    while (st.step()) {
        const int r = sstCardData->rowCount();
        sstCardData->insertRow(r);
        auto* kind = cell(st.columnText(2));
        kind->setData(kGroupRuleRole, !st.columnText(2).isEmpty());
        kind->setData(kNoRole, st.columnInt(0));
        QFont f = kind->font();
        f.setBold(true);
        kind->setFont(f);
        sstCardData->setItem(r, 0, kind);
        sstCardData->setItem(r, 1, cell(st.columnText(3)));
        sstCardData->setItem(r, 2, cell(st.columnText(4)));
        sstCardData->setItem(r, 3, cell(QString::number(st.columnInt(1))));
    }
    if (!actionPicture(actionCode()).keepsGrid())
        applyGridFilter();
    sstCardData->setUpdatesEnabled(true);
    sstCardData->setVisible(visible);

    // The message grid.
    sstCardMsg->setUpdatesEnabled(false);
    sql::Statement msg = gdbData.prepare(
        QStringLiteral("SELECT fldItem, fldData FROM tblCard WHERE fldType = 4 ORDER BY fldNo"));
    for (int r = 0; msg.step() && r < sstCardMsg->rowCount(); ++r) {
        const QString d = msg.columnText(1);
        sstCardMsg->setItem(r, 2, cell(msg.columnText(0)));
        sstCardMsg->setItem(r, 3, cell(gfnsFormatMsec(std::int32_t(leadingNumber(d)), gfDebug)));
        sstCardMsg->setItem(r, 4, cell(d));
    }
    sstCardMsg->setUpdatesEnabled(true);
}

void frmCard::psbSetMessageGrid()
{
    sstCardMsg->setUpdatesEnabled(false);
    sstCardMsg->clearContents();
    sstCardMsg->setRowCount(0);
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldCh, fldType, fldKind, fldName, fldComment FROM tblMessage ORDER BY fldCh"));
    while (st.step()) {
        const int r = sstCardMsg->rowCount();
        sstCardMsg->insertRow(r);
        auto* ch = cell(QString::number(st.columnInt(0)));
        ch->setData(kGroupRuleRole, !st.columnText(2).isEmpty());
        sstCardMsg->setItem(r, 0, ch);
        sstCardMsg->setItem(r, 1, cell(st.columnText(3)));
        sstCardMsg->setItem(r, 2, cell(QString()));
        sstCardMsg->setItem(r, 3, cell(QString()));
        sstCardMsg->setItem(r, 4, cell(QString()));
        sstCardMsg->setItem(r, 5, cell(QString::number(st.columnInt(1))));
        sstCardMsg->setItem(r, 6, cell(st.columnText(4)));
        const int type = st.columnInt(1);
        sstCardMsg->setRowHidden(r, type == 0 || type == 10 || type == 11);
    }
    sstCardMsg->setUpdatesEnabled(true);
}

// --- actions ------------------------------------------------------------------------------

void frmCard::cmdExecute_Click(int index)
{
    m_pressed = index;
    m_engine->execute(actionCode());
}

void frmCard::pldStatusChange(qint32 lStatus)
{
    if (lStatus != lblCardStatus->text().toInt())
        psbRefreshCard(false);
}

void frmCard::pldPositionChange(qint32 lPosition, qint32 lTotalLength)
{
    m_engine->positionChange(lPosition, lTotalLength);
    if (m_working)
        m_working->lblOffset->setToolTip(QString::number(lPosition));
}

// --- CardScreenHost ---------------------------------------------------------------------------

void frmCard::setFormEnabled(bool enabled, bool refresh)
{
    setEnabled(false);
    if (!enabled)
        ui().setBusy(true);
    setFrameEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdBack, cmdHelp, cmdPrint, cboSpeed, cmdRefresh})
        w->setEnabled(enabled);
    if (enabled)
        ui().setBusy(false);
    setEnabled(enabled);
    setFrameEnabled(enabled);
    if (refresh) {
        repaint();
        cmdRefresh_Click();
    } else {
        ui().processEvents();
    }
}

void frmCard::setExecuteEnabled(bool on)
{
    if (m_pressed >= 0 && m_pressed < int(cmdExecute.size()))
        cmdExecute[size_t(m_pressed)]->setEnabled(on);
}

void frmCard::setFrameEnabled(bool on)
{
    // The MDI frame, when the screen stands in one.
    QWidget* top = window();
    if (top != frameWindow() && top != this)
        top->setEnabled(on);
}

void frmCard::workingOpen(int max, const QString& text)
{
    if (!m_working)
        m_working = new frmWorking(this);
    m_working->pgbWorking->setRange(0, max);
    m_working->pgbWorking->setValue(1);
    m_working->lblWorking->setText(text);
    m_working->frameWindow()->show();
    m_working->frameWindow()->raise();
    ui().processEvents();
    m_working->setEnabled(gfDebug);
    gsbSetFocus(m_working->cmdCancel);
}

void frmCard::workingText(const QString& text)
{
    if (m_working)
        m_working->lblWorking->setText(text);
}

void frmCard::workingValue(int value, bool over, int lastLength, int currentStep, int rawValue, int max)
{
    if (!m_working)
        return;
    m_working->pgbWorking->setValue(value);
    QPalette pal = m_working->lblValue->palette();
    pal.setColor(QPalette::WindowText, over ? QColor(Qt::red) : buttonTextColour());
    m_working->lblValue->setPalette(pal);
    m_working->lblLength->setText(QString::number(lastLength));
    m_working->lblOffset->setText(QString::number(currentStep));
    m_working->lblValue->setText(QString::number(rawValue));
    m_working->lblMax->setText(QString::number(max));
}

void frmCard::workingHide()
{
    if (m_working)
        m_working->frameWindow()->hide();
}

void frmCard::workingClose()
{
    if (m_working)
        m_working->unload();
    m_working.clear();
}

void frmCard::clearOperationDate()
{
    for (int r = 0; r < sstCardData->rowCount(); ++r)
        if (sstCardData->item(r, 0)->data(kNoRole).toInt() == 28)
            sstCardData->item(r, 2)->setText(QStringLiteral("----/--/-- --:--"));
}

void frmCard::closeScreen() { cmdBack->click(); }

void frmCard::setProjectName(const QString& name) { projectFiles().msbSetFileName(name); }

bool frmCard::assignedMessagesOnly() const { return optMsgData[0]->isChecked(); }

bool frmCard::firstStripVisible() const { return !picCard_0->isHidden(); }

int frmCard::showDataErrors(const std::vector<Finding>& findings, CheckMode mode)
{
    return gfnlShowDataErrors(findings, mode, this);
}

void frmCard::processEvents() { ui().processEvents(); }

// --- card name, channel, folder and card playback ----------------------------------------------

void frmCard::chkCardName_Click()
{
    if (chkCardName->isChecked()) {
        txtCardName->setText(lblCardName->text());
        txtCardName->show();
        txtCardName->selectAll();
        gsbSetFocus(txtCardName);
        return;
    }
    // Hiding the box moves the focus away from it: take the name first.
    const QString name = txtCardName->text();
    txtCardName->hide();
    if (name == lblCardName->text())
        return;
    setEnabled(false);
    ui().setBusy(true);
    m_engine->writeCardName(name);
    ui().setBusy(false);
    setEnabled(true);
    if (isVisible())
        cmdRefresh_Click();
}

void frmCard::txtCardName_LostFocus()
{
    QWidget* now = QApplication::focusWidget();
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
    txtCardName->setText(lblCardName->text());
    chkCardName->setChecked(false);
    chkCardName_Click();
}

void frmCard::lblMsgNo_Change()
{
    const int n = lblMsgNo->text().toInt();
    if (n <= 0 || n > sstCardMsg->rowCount()) {
        cmdPlay[0]->setEnabled(false);
        cmdStop[0]->setEnabled(false);
        return;
    }
    cmdPlay[0]->setEnabled(m_state == 0);
    cmdStop[0]->setEnabled(m_state == 0 || m_state == 2);
    sstCardMsg->selectRow(n - 1);
    const QString name = sstCardMsg->item(n - 1, 1) ? sstCardMsg->item(n - 1, 1)->text() : QString();
    const QString text = sstCardMsg->item(n - 1, 6) ? sstCardMsg->item(n - 1, 6)->text() : QString();
    txtComment->setProperty("Tag", text);
    txtComment->setPlainText(text);
    optSingle[0]->setText(u'[' + name + QStringLiteral("]に音声ﾌｧｲﾙを書き込む"));
    optSingle[1]->setText(u'[' + name + QStringLiteral("]を消去する"));
    for (QRadioButton* r : optSingle)
        r->adjustSize();
    lblMsgNo->setProperty("Tag", name);
    if (tabMessage->currentIndex() == 0)
        gsbSetFocus(lvwFile);
}

void frmCard::cmdFolder_Click()
{
    const QString folder = ui().folderName(QStringLiteral("フォルダを選択してください。"), lblPath->text());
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
        b.text = QString::fromLocal8Bit(std::strerror(folder.exists() ? EACCES : ENOENT));
        b.caption = caption();
        b.icon = MsgIcon::Critical;
        ui().messageBox(b);
        path = m_listedFolder.isEmpty() ? gsAppPath : m_listedFolder;
        lblPath->setText(path);
    }
    m_listedFolder = path;
    lblPath->setToolTip(path);
    lvwFile->clear();
    const QStringList files = QDir(path).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        const long samples = gfnlGetWaveLength(path + f);
        if (samples <= 0)
            continue;
        auto* item = new QTreeWidgetItem(lvwFile, {f, gfnsFormatMsec(std::int32_t(samples / 8), gfDebug)});
        item->setData(0, Qt::UserRole, path + f);
    }
    if (lvwFile->topLevelItemCount() > 0)
        lvwFile->setCurrentItem(lvwFile->topLevelItem(0));
    lblPath->setProperty("Tag", path);
    lblFileName->setText(lvwFile->topLevelItemCount() > 0 ? path + lvwFile->topLevelItem(0)->text(0) : QString());
}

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
    if (!m_player || m_player->Mode() == mk::sound::WaveFilePlayer::kModePlaying)
        return;
    m_player->Stop();
    m_player->Close();
    cmdStop[2]->hide();
    cmdPlay[1]->setEnabled(true);
    if (cmdStop[1]->property("Tag").toString() != QLatin1String("Refresh"))
        psbSetCardState(0);
    cmdStop[1]->setProperty("Tag", QString());
}

void frmCard::cmdPlay_Click(int index)
{
    if (index == 1) {
        if (lvwFile->topLevelItemCount() == 0) {
            gfniMsgBox(106);
            return;
        }
        const QString file = selectedFile();
        if (!gfnfFileExists(file)) {
            ui().beep();
            return;
        }
        if (const int r = startFile(*player(), file); r != 0) {
            showFilePlayError(r, caption());
            return;
        }
        psbSetCardState(2);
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
    const int ch = lblMsgNo->text().toInt();
    if (selectedRecordedMs() <= 0) {
        ui().beep();
        return;
    }
    const short speed = gfDebug ? short(cboSpeed->currentText().toInt()) : short(100);
    std::vector<std::int32_t> lengths;
    for (int r = 0; r < sstCardMsg->rowCount(); ++r)
        lengths.push_back(sstCardMsg->item(r, 4) ? std::int32_t(leadingNumber(sstCardMsg->item(r, 4)->text())) : 0);
    // The control runs the host's events while it plays: the screen may go meanwhile.
    const QPointer<frmCard> self(this);
    psbSetCardState(2);
    CardPlayer p;
    p.play = [&](int n) -> std::int32_t {
        gsbSetFocus(cmdStop[0]);
        cmdPlay[0]->setProperty("Tag", QStringLiteral("Play"));
        const qint32 r = pldMK586ENL->PlayMessage(short(n), speed);
        return self ? r : 0;
    };
    p.stopped = [&] { return !self || cmdPlay[0]->property("Tag").toString() == QLatin1String("Stop"); };
    p.select = [&](int n) {
        lblMsgNo->setText(QString::number(n));
        lblMsgNo_Change();
    };
    p.error = [&](std::int32_t r) { m_engine->showCardError(r, QStringLiteral("再生中にエラーが発生しました。"), true); };
    playCardMessages(ch, gfDebug && chkSequential->isChecked(), lengths, p);
    if (self)
        psbSetCardState(0);
}

void frmCard::cmdStop_Click(int index)
{
    if (index == 1 || index == 2) {
        if (m_player && m_player->Mode() != mk::sound::WaveFilePlayer::kModeNotReady) {
            m_player->Stop();
            playerDone();
        }
        return;
    }
    if (index != 0)
        return;
    const qint32 r = pldMK586ENL->StopMessage();
    cmdPlay[0]->setProperty("Tag", QStringLiteral("Stop"));
    if (r != 0 && gfDebug)
        m_engine->showCardError(r, QStringLiteral("再生停止中にエラーが発生しました。"), false);
}

int frmCard::selectedChannel() const { return lblMsgNo->text().toInt(); }

QString frmCard::selectedMessageName() const { return lblMsgNo->property("Tag").toString(); }

std::int32_t frmCard::selectedRecordedMs() const
{
    const int n = selectedChannel();
    const QTableWidgetItem* item = n > 0 && n <= sstCardMsg->rowCount() ? sstCardMsg->item(n - 1, 4) : nullptr;
    return item ? std::int32_t(leadingNumber(item->text())) : 0;
}

QString frmCard::selectedFile() const
{
    const QTreeWidgetItem* item = lvwFile->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString frmCard::pickFolder(int iIndex)
{
    return frmGetFolder::getFolder(this, gsAppPath, QStringLiteral("新しいフォルダ"), iIndex);
}

// --- registration ---------------------------------------------------------------------------

void registerCardScreen()
{
    registerScreen(QStringLiteral("frmCard"), [](QWidget* objForm, const QVariantList& args) {
        auto* card = new frmCard;
        card->msbShowForm(objForm, args.isEmpty() ? 0 : args.value(0).toInt());
    });
}

} // namespace mk
