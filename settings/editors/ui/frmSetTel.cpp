/*
 * Shows and edits telephone numbers in two lists, one of 50 rows and one of 5, each with its own
 * entry panel. The data and the choice of list and row live in m_ed, and the widgets mirror it.
 * Most clicks go through userAction, which changes m_ed and then calls sync to redraw both lists,
 * the panels and the layout. Typing and the drop-down lists of this class write to m_ed directly,
 * without a redraw. msbShowForm must load and enter m_ed before the first sync.
 */
#include "editors/ui/frmSetTel.h"

#include "editors/ui/FormHelpers.h"

#include "store/Caption.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace mk {
namespace {

using tel::TelList;

// Used when the lists are built and again in syncLayout, so list, panel and hint keep their common
// edges.
constexpr int kListTop = 12;
constexpr int kListLeft = 12;
// Fixed for each row, because the list heights are worked out as rows times this value.
constexpr int kRowHeight = 20;
constexpr int kGainColumn = 81;  // the talk-gain column: 1215 twips
// Debug mode's strip of the list switch and the state labels, one row under
// the list: beside the screen it would leave a 1024 x 768 program window.
constexpr int kModeStripHeight = 26;

const QString kGainHint = QStringLiteral("※設定によってはハウリング等が発生する場合\n　 があります。\n　 その時は、通話音量を下げてください。");
const QString kPauseHint = QStringLiteral("※3秒ﾎﾟｰｽﾞするときは' P 'を入力してください。");

// Width of a list without the gain column. The first five columns add up to 494 in both lists
// (40+40+64+170+180 and 40+40+170+180+64); the frame and, for the long list, the scroll bar come
// on top.
int listBaseWidth(const QTableWidget* t)
{
    int w = 2 * t->frameWidth();
    // Tests the policy and not the visibility, so the result is right before the list is ever
    // shown.
    if (t->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        w += t->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < 5; ++c)
        w += t->columnWidth(c);
    return w;
}

} // namespace

frmSetTel::frmSetTel(QWidget* parent)
    : FormBase(QStringLiteral("frmSetTel"), parent)
{
    // A general caption for the start; msbShowForm replaces it with 6-1 or 6-2 once the list is
    // known.
    setCaption(gfnsScreenCaption(QStringLiteral("6"), QStringLiteral("転送先電話番号")));
    // The controls must exist before connectEvents can connect them.
    build();
    connectEvents();
}

frmSetTel::~frmSetTel() = default;

// Builds list m: 1 is the transfer-only list, 0 the other. The rows are fixed here; syncList fills
// cells and neither adds nor removes rows.
void frmSetTel::buildList(int m)
{
    const bool transOnly = m == 1;
    auto* t = named(new QTableWidget(transOnly ? 5 : 50, TelList::kCols, this), indexed("sstTel", m));
    sstTel[m] = t;
    // Tab leaves the list for the entry panel, as it leaves every list.
    t->setTabKeyNavigation(false);
    t->setToolTip(QStringLiteral("登録する番号を選択してください。"));
    // The two lists order their columns differently: the telephone number is the fourth column in
    // list 1 and the fifth in list 0. syncList picks its number column to match. From the gain
    // column on, both are alike.
    t->setHorizontalHeaderLabels(
        transOnly ? QStringList{QStringLiteral("使用"), QStringLiteral("番号"), QStringLiteral("転送先名"),
                                QStringLiteral("電話番号"), QStringLiteral("着信 案内"), QStringLiteral("通話音量"),
                                QStringLiteral("TelType"), QStringLiteral("TalkGain"), QStringLiteral("Comment"),
                                QStringLiteral("Telephone")}
                  : QStringList{QStringLiteral("使用"), QStringLiteral("番号"), QStringLiteral("転送種別"),
                                QStringLiteral("転送先名"), QStringLiteral("電話番号"), QStringLiteral("通話音量"),
                                QStringLiteral("TelType"), QStringLiteral("TalkGain"), QStringLiteral("Comment"),
                                QStringLiteral("Telephone")});
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // List 0 shows 22 of its 50 rows and always has a scroll bar, which keeps its width constant.
    // List 1 shows all 5 rows and needs none.
    t->setVerticalScrollBarPolicy(transOnly ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    QFont mono = t->font();
    mono.setFamily(QStringLiteral("ＭＳ ゴシック"));
    t->setFont(mono);
    const int widths[] = {40, 40, transOnly ? 170 : 64, transOnly ? 180 : 170, transOnly ? 64 : 180, kGainColumn, 60, 60, 120, 120};
    for (int c = 0; c < TelList::kCols; ++c)
        t->setColumnWidth(c, widths[c]);
    // Every cell gets its item here, so syncList can use item() without a null test. The use and
    // number columns are centred.
    for (int r = 0; r < t->rowCount(); ++r) {
        t->setRowHeight(r, kRowHeight);
        for (int c = 0; c < TelList::kCols; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c <= 1 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    }
    const int rows = transOnly ? 5 : 22;
    // Comes after the widths and the scroll bar policy, since listBaseWidth reads both. The rows
    // of list 0 take 22 * 20 = 440 pixels, with the header and frame added.
    t->setGeometry(kListLeft, kListTop, listBaseWidth(t), t->horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * t->frameWidth());
    // Key events arrive at the table and mouse events at its viewport, so the filter is needed on
    // both.
    t->installEventFilter(this);
    t->viewport()->installEventFilter(this);
}

void frmSetTel::buildPanel0()
{
    QGroupBox* p = named(new QGroupBox(QStringLiteral("登録"), this), QStringLiteral("fraSet_0"));
    fraSet[0] = p;
    // Returns the y below the entry controls, and the rest of the panel is placed from it. If the
    // entry part grows, the lines below move along.
    const int y = entry.build(p, 22, false, kPauseHint);
    lblTalkGain[0] = label(p, QStringLiteral("lblTalkGain_0"), QStringLiteral("通話音量"), 12, y + 4, 76);
    cboTalkGain[0] = named(new QComboBox(p), QStringLiteral("cboTalkGain_0"));
    cboTalkGain[0]->setGeometry(90, y + 2, 110, 26);
    lblGainHint[0] = label(p, QStringLiteral("lblGainHint_0"), kGainHint, 12, y + 32, 356, 54);
    cmdDelete[0] = named(new QPushButton(QStringLiteral("削除"), p), QStringLiteral("cmdDelete_0"));
    cmdSet[0] = named(new QPushButton(QStringLiteral("登録"), p), QStringLiteral("cmdSet_0"));
    cmdDelete[0]->setGeometry(160, y + 92, 100, 30);
    cmdSet[0]->setGeometry(270, y + 92, 100, 30);
    // The buttons start at y + 92 and are 30 high, which leaves 10 below them. The room for the
    // gain controls stays even while sync hides them.
    p->resize(380, y + 132);
}

// Unlike buildPanel0 it places its controls at fixed positions, as it does not use the shared
// entry part.
void frmSetTel::buildPanel1()
{
    QGroupBox* p = named(new QGroupBox(QStringLiteral("登録"), this), QStringLiteral("fraSet_1"));
    fraSet[1] = p;
    auto* frame = named(new QGroupBox(QStringLiteral("外線"), p), QStringLiteral("fraTelTransOnly"));
    frame->setGeometry(10, 24, 360, 84);
    label(frame, QStringLiteral("lblTransName_4"), QStringLiteral("転送先名"), 10, 22, 80);
    txtComment4 = named(new QLineEdit(frame), QStringLiteral("txtComment_4"));
    txtComment4->setGeometry(90, 20, 220, 24);
    txtComment4->setToolTip(QStringLiteral("転送先名を入力してください。"));
    label(frame, QStringLiteral("lblTrans_4"), QStringLiteral("電話番号"), 10, 50, 80);
    txtTel4 = named(new QLineEdit(frame), QStringLiteral("txtTel_4"));
    txtTel4->setGeometry(90, 48, 220, 24);
    // The same limit is applied again to the filtered text in connectEvents; both calls must pass
    // the same argument.
    txtTel4->setMaxLength(dest::numberLimitChars(4));
    txtTel4->setToolTip(QStringLiteral("転送先の電話番号を入力してください。"));
    label(p, QStringLiteral("lblHint_0"), kPauseHint, 12, 112, 356);
    label(p, QStringLiteral("lblMessage_8"), QStringLiteral("着信案内"), 12, 144, 76);
    cboMessage8 = named(new QComboBox(p), QStringLiteral("cboMessage_8"));
    cboMessage8->setGeometry(90, 142, 150, 26);
    // The selected index is kept as m_ed.arrivalIndex, so the order of these entries carries
    // meaning.
    cboMessage8->addItems(tel::TelEditor::arrivalEntries());
    cmdShowMessage8 = named(new QPushButton(QStringLiteral("参照"), p), QStringLiteral("cmdShowMessage_8"));
    cmdShowMessage8->setGeometry(250, 141, 70, 28);
    cmdShowMessage8->setToolTip(QStringLiteral("メッセージ一覧を表示します。"));
    lblTalkGain[1] = label(p, QStringLiteral("lblTalkGain_1"), QStringLiteral("通話音量"), 12, 180, 76);
    cboTalkGain[1] = named(new QComboBox(p), QStringLiteral("cboTalkGain_1"));
    cboTalkGain[1]->setGeometry(90, 178, 110, 26);
    lblGainHint[1] = label(p, QStringLiteral("lblGainHint_1"), kGainHint, 12, 208, 356, 54);
    cmdDelete[1] = named(new QPushButton(QStringLiteral("削除"), p), QStringLiteral("cmdDelete_1"));
    cmdSet[1] = named(new QPushButton(QStringLiteral("登録"), p), QStringLiteral("cmdSet_1"));
    cmdDelete[1]->setGeometry(160, 268, 100, 30);
    cmdSet[1]->setGeometry(270, 268, 100, 30);
    p->resize(380, 308);
}

void frmSetTel::build()
{
    buildList(0);
    buildList(1);
    lblHintTransOnly = named(new QLabel(QStringLiteral(
                                 "マニュアルで転送専用を使用する場合は、どの転送先を使用するかを本体で設定してください。\n"
                                 "タイマーで切替を行う場合は、「年間タイマー」内で登録してください。\n"
                                 "※使用欄は、年間タイマーで使用されている転送先です。"),
                             this),
                             QStringLiteral("lblHintTransOnly"));
    lblHintTransOnly->setWordWrap(true);
    buildPanel0();
    buildPanel1();
    for (int i = 0; i < 2; ++i) {
        // Each choice carries its gain value as item data, so m_ed stores the value and not the
        // position. The temporary TelData serves just to get the name for that gain.
        for (int g : tel::TelEditor::gainChoices())
            cboTalkGain[i]->addItem(gfnsGetTalkGainName(TelData{0, {}, {}, 4, std::uint8_t(g)}), g);
        cmdSet[i]->setToolTip(QStringLiteral("入力内容を登録します。"));
        cmdDelete[i]->setToolTip(QStringLiteral("登録内容を削除します。"));
    }
    chkGain = named(new QCheckBox(QStringLiteral("詳細設定 ＞"), this), QStringLiteral("chkGain"));
    cmdPrint = named(new QPushButton(QStringLiteral("印刷"), this), QStringLiteral("cmdPrint"));
    cmdPrint->setToolTip(QStringLiteral("転送先電話番号一覧表を印刷します。"));
    cmdHelp = named(new QPushButton(QStringLiteral("ヘルプ"), this), QStringLiteral("cmdHelp"));
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    cmdBack = named(new QPushButton(QStringLiteral("戻る"), this), QStringLiteral("cmdBack"));

    picTelMode = named(new QWidget(this), QStringLiteral("picTelMode"));
    // Both radio buttons have picTelMode as parent, so Qt lets one of them be checked at a time.
    optTelMode[0] = named(new QRadioButton(QStringLiteral("転送先 電話番号"), picTelMode), QStringLiteral("optTelMode_0"));
    optTelMode[1] = named(new QRadioButton(QStringLiteral("無条件転送"), picTelMode), QStringLiteral("optTelMode_1"));
    optTelMode[0]->setGeometry(0, 2, 140, 22);
    optTelMode[1]->setGeometry(144, 2, 106, 22);
    const char* names[] = {"lblTelMode", "lblRow", "lblTelType", "lblTelNo"};
    QLabel** labels[] = {&lblTelMode, &lblRow, &lblTelType, &lblTelNo};
    const int widths[] = {30, 40, 30, 170};
    // The names, pointers and widths run in parallel. x advances by the width of the label just
    // placed before i moves on, which gives 254, 288, 332 and 366.
    for (int i = 0, x = 254; i < 4; x += widths[i] + 4, ++i) {
        *labels[i] = label(picTelMode, QLatin1String(names[i]), QStringLiteral("0"), x, 3, widths[i], 20);
        (*labels[i])->setFrameShape(QFrame::Box);
        (*labels[i])->setToolTip(QLatin1String(names[i]));
    }
}

// The common path for actions that change the editor: run the action, redraw from m_ed, then move
// the focus if the action asked for it.
void frmSetTel::userAction(const std::function<void()>& act)
{
    // sync sets this flag while it writes to the widgets, so a signal caused by that writing
    // cannot start another action.
    if (m_syncing)
        return;
    // Cleared first, so a request left by an earlier action is not carried out again. An empty
    // name afterwards leaves the focus alone.
    m_ed.focus.clear();
    act();
    // Must precede the focus change, since sync may first have to show or enable the control
    // concerned. m_ed.focus holds an object name, which ties it to the names given while building.
    sync();
    if (!m_ed.focus.isEmpty())
        if (auto* w = findChild<QWidget*>(m_ed.focus))
            gsbSetFocus(w);
}

void frmSetTel::connectEvents()
{
    // The shared entry part reports its changes through this callback, so they take the same path
    // of action and redraw.
    entry.connectTo(this, m_ed.panel, [this](const std::function<void()>& act) { userAction(act); });
    // textEdited is emitted for the user's typing and not for setText, so the writes in sync do
    // not come back here.
    connect(txtComment4, &QLineEdit::textEdited, this, [this](const QString& s) {
        const dest::Filtered f = dest::filterName(s, 4);
        if (f.beep)
            ui().beep();
        m_ed.comment4 = f.text;
        putFiltered(txtComment4, f.text);
    });
    connect(txtTel4, &QLineEdit::textEdited, this, [this](const QString& s) {
        const dest::Filtered f = dest::filterNumber(s);
        if (f.beep)
            ui().beep();
        // The number is cut after filtering, and the same string is stored and put back, so field
        // and editor agree.
        m_ed.tel4 = f.text.left(dest::numberLimitChars(4));
        putFiltered(txtTel4, m_ed.tel4);
    });
    // activated reports a choice by the user; an index set from code does not emit it.
    connect(cboMessage8, &QComboBox::activated, this, [this](int i) { m_ed.arrivalIndex = i; });
    for (int i = 0; i < 2; ++i) {
        connect(cboTalkGain[i], &QComboBox::activated, this, [this, i](int idx) { m_ed.gain[i] = cboTalkGain[i]->itemData(idx).toInt(); });
        connect(cmdSet[i], &QPushButton::clicked, this, [this] {
            setEnabled(false);
            userAction([this] { m_ed.cmdSetClick(); });
            setEnabled(true);
        });
        // Both delete buttons call the same method without an index, since m_ed knows which list
        // is active.
        connect(cmdDelete[i], &QPushButton::clicked, this, [this] { userAction([this] { m_ed.cmdDeleteClick(); }); });
        connect(optTelMode[i], &QRadioButton::clicked, this, [this, i] { userAction([this, i] { m_ed.switchList(i); }); });
    }
    connect(chkGain, &QCheckBox::clicked, this, [this](bool on) { userAction([this, on] { m_ed.setDetail(on); }); });
    // Opens the message screen with answer mode 3 and the channel that belongs to the present
    // choice. The channel current when that screen closes comes back through msbBackForm.
    connect(cmdShowMessage8, &QPushButton::clicked, this,
            [this] { openScreen(QStringLiteral("frmMessage"), this, {3, m_ed.messageChannel()}); });
    // The mode is asked at the time of the click, so the printout follows the list then shown; the
    // help button does likewise.
    connect(cmdPrint, &QPushButton::clicked, this,
            [this] { gsbPrint(m_ed.telMode() == 1 ? printmode::TransOnlyNumbers : printmode::Destinations, 0); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        gsbShowHelp(window(), m_ed.telMode() == 1 ? helptopic::TransOnlyNumbers : helptopic::Destinations);
    });
    connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
}

bool frmSetTel::eventFilter(QObject* watched, QEvent* ev)
{
    // A key or mouse button released on a list loads its active row.
    if (ev->type() == QEvent::KeyRelease || ev->type() == QEvent::MouseButtonRelease) {
        // The current row has already moved when the button or key is released, so currentRow()
        // gives the new one.
        for (int m = 0; m < 2; ++m) {
            if (watched != sstTel[m] && watched != sstTel[m]->viewport())
                continue;
            const int row = sstTel[m]->currentRow();
            // Table rows count from 0 and editor rows from 1: table row 4 is editor row 5. A
            // release on the row already active does nothing, so an entry being typed is not
            // loaded over. Row -1 means there is no current cell.
            if (row >= 0 && row + 1 != m_ed.row())
                userAction([this, row] { m_ed.setRow(row + 1); });
        }
    }
    // The event is passed on, so the list still handles its own keys and clicks.
    return FormBase::eventFilter(watched, ev);
}

// Opens the data, loads the editor and enters it at iTelNo. Caption, radio button and sync come
// after enter, because they depend on the list it selects.
void frmSetTel::msbShowForm(QWidget* objForm, int iTelNo)
{
    gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
    m_ed.load();
    const bool debug = gfDebug;
    picTelMode->setVisible(debug);
    for (QLabel* l : {lblRow, lblTelType, lblTelNo})
        l->setVisible(debug);
    if (debug)
        for (int i = 0; i < 2; ++i) {
            // The longer caption takes the room it needs and its list moves along.
            QLabel* l = lblTalkGain[i];
            l->setText(l->text() + QStringLiteral("（大きい）"));
            l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
            // The list moves right only as far as the caption needs. A caption 120 wide from x 12
            // ends at 131 and moves the list from 90 to 135; a short one leaves it in place.
            cboTalkGain[i]->move(std::max(cboTalkGain[i]->x(), l->geometry().right() + 4), cboTalkGain[i]->y());
        }
    beginShow(objForm);
    // On a refused entry the method returns before endShow, so the busy state is ended here and
    // the form is closed again.
    if (!m_ed.enter(iTelNo)) {
        ui().setBusy(false);
        unloadForm();
        return;
    }
    const bool transOnly = m_ed.telMode() == 1;
    setCaption(gfnsScreenCaption(transOnly ? QStringLiteral("6-2") : QStringLiteral("6-1"),
                                 transOnly ? QStringLiteral("転送専用") : QStringLiteral("転送先")));
    // setChecked does not emit clicked, so this does not call switchList.
    optTelMode[m_ed.telMode()]->setChecked(true);
    sync();
    endShow(cmdBack);
    if (auto* w = findChild<QWidget*>(m_ed.focus))
        gsbSetFocus(w);
}

void frmSetTel::msbBackForm(const QString& sFormName, int16_t iInfo)
{
    if (sFormName == QLatin1String("frmMessage")) {
        // iInfo is the channel that was current in the message screen, its back value. The editor
        // takes it over and sync shows the result.
        m_ed.messageReturn(iInfo);
        sync();
    }
    FormBase::msbBackForm(sFormName, iInfo);
}

// Showing the state ------------------------------------------------------------

void frmSetTel::syncList(int m)
{
    QTableWidget* t = sstTel[m];
    const TelList& l = m_ed.list(m);
    // Holds back the table's signals while cells and the current row are set from code.
    const QSignalBlocker b(t);
    // The editor counts rows and columns from 1 and the table from 0, so text(1, 1) goes to
    // item(0, 0).
    for (int r = 1; r <= l.rows(); ++r)
        for (int c = 1; c <= TelList::kCols; ++c) {
            QTableWidgetItem* item = t->item(r - 1, c - 1);
            if (c == (m == 1 ? TelList::c4 : TelList::c5))
                setNumberCell(item, l.text(r, c));
            else
                item->setText(l.text(r, c));
            item->setBackground(colourOf(l.colour(r, c)));
        }
    // Hiding the column is half of the detail setting; syncLayout widens the list by the same
    // column.
    t->setColumnHidden(TelList::cGain - 1, !m_ed.detail());
    for (int c = TelList::cType; c <= TelList::cTelephone; ++c)
        t->setColumnHidden(c - 1, !gfDebug);
    // The current row is set in the active list alone, and just when the editor's row lies within
    // it; otherwise the table keeps its own.
    if (m_ed.telMode() == m && m_ed.row() >= 1 && m_ed.row() <= l.rows())
        t->setCurrentCell(m_ed.row() - 1, 0);
}

// Redraws the whole screen from m_ed and changes nothing in it. It may be called after any change,
// as it compares nothing with an earlier state.
void frmSetTel::sync()
{
    m_syncing = true;
    syncList(0);
    syncList(1);
    const bool transOnly = m_ed.telMode() == 1;
    entry.show(m_ed.panel, m_ed.panelEditable());
    cmdSet[0]->setEnabled(m_ed.panelEditable());
    // Written only when different, because setText would move the cursor to the end. The number
    // field follows the same rule.
    if (txtComment4->text() != m_ed.comment4)
        txtComment4->setText(m_ed.comment4);
    if (txtTel4->text() != m_ed.tel4)
        txtTel4->setText(m_ed.tel4);
    {
        const QSignalBlocker b(cboMessage8);
        cboMessage8->setCurrentIndex(m_ed.arrivalIndex);
    }
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker b(cboTalkGain[i]);
        // Looks the gain up by value. A value that is not among the choices gives -1, and the box
        // then shows no selection.
        cboTalkGain[i]->setCurrentIndex(cboTalkGain[i]->findData(m_ed.gain[i]));
        const bool detail = m_ed.detail();
        lblTalkGain[i]->setVisible(detail);
        cboTalkGain[i]->setVisible(detail);
        lblGainHint[i]->setVisible(detail);
    }
    {
        const QSignalBlocker b(chkGain);
        chkGain->setChecked(m_ed.detail());
    }
    // The button is usable only where a message screen is available to open.
    cmdShowMessage8->setEnabled(hasScreen(QStringLiteral("frmMessage")));
    lblTelMode->setText(QString::number(m_ed.telMode()));
    lblRow->setText(QString::number(m_ed.row()));
    lblTelType->setText(QString::number(m_ed.panel.telType()));
    lblTelNo->setText(m_ed.panel.telNo());
    sstTel[0]->setVisible(!transOnly);
    sstTel[1]->setVisible(transOnly);
    fraSet[0]->setVisible(!transOnly);
    fraSet[1]->setVisible(transOnly);
    lblHintTransOnly->setVisible(transOnly);
    // Comes after the column and detail settings, which decide the widths it works with.
    syncLayout();
    m_syncing = false;
}

// Places the active list, its panel and the controls around them, then fixes the size of the form.
// The hidden list and panel are left until they become active.
void frmSetTel::syncLayout()
{
    const int m = m_ed.telMode();
    QTableWidget* t = sstTel[m];
    const int base = listBaseWidth(t);
    // The raw columns of debug mode scroll sideways; no listed row gives way.
    const bool sideways = gfDebug;
    t->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The same numbers of visible rows as in buildList; the two places must be changed together.
    const int rows = m == 1 ? 5 : 22;
    const int height = t->horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * t->frameWidth()
                       + (sideways ? t->horizontalScrollBar()->sizeHint().height() : 0);
    // The list grows into space that is already reserved: the panel's left edge includes the gain
    // column whether it is shown or not. With a base of 500 the panel stands at 12 + 500 + 81 + 8
    // = 601 in both cases, so turning the details on does not move it.
    t->resize(base + (m_ed.detail() ? kGainColumn : 0), height);
    QGroupBox* panel = fraSet[m];
    const int panelLeft = kListLeft + base + kGainColumn + 8;
    panel->move(panelLeft, kListTop);
    lblHintTransOnly->setGeometry(kListLeft, t->geometry().bottom() + 8, base + kGainColumn, 66);
    chkGain->setGeometry(panelLeft, panel->geometry().bottom() + 8, 140, 26);
    // The lowest edge on the left: the hint in the transfer-only list, otherwise the list itself.
    // Debug mode puts its strip below that and takes the strip's edge instead.
    int leftBottom = m == 1 ? lblHintTransOnly->geometry().bottom() : t->geometry().bottom();
    if (gfDebug) {
        picTelMode->setGeometry(kListLeft, leftBottom + 6, base + kGainColumn, kModeStripHeight);
        leftBottom = picTelMode->geometry().bottom();
    }
    // The button row clears both the left side and the check box under the panel.
    const int by = std::max(leftBottom, chkGain->geometry().bottom()) + 8;
    const int right = panel->geometry().right();
    // The three buttons are 80 wide with gaps of 8 and end flush with the panel's last pixel.
    cmdBack->setGeometry(right - 79, by, 80, 30);
    cmdHelp->setGeometry(right - 79 - 8 - 80, by, 80, 30);
    cmdPrint->setGeometry(right - 79 - 2 * (80 + 8), by, 80, 30);
    // Leaves 8 pixels to the right of the panel and below the 30 pixel buttons.
    setFixedSize(right + 9, by + 38);
    if (auto* win = frameWindow(); win != this)
        win->adjustSize();
}

} // namespace mk
