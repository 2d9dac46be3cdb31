// The input panel of the settings editor: one setting at a time, in the
// frame its input mode asks for; every edit goes straight back into the grids.
#include "shell/ui/frmSetting.h"

#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"
#include "store/PlainBox.h"
#include "shell/ui/SettingModels.h"
#include "shell/TenKey.h"
#include "store/UiPort.h"
#include "store/Vocabulary.h"
#include "store/ui/WindowHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>

namespace mk {
namespace {

// All four input frames share this rectangle, so no more than one may be visible at a time;
// lblRow_Change sees to that.
constexpr QRect kFrameRect{568, 56, 225, 236};
// Keypad places of the digits 0-9 and the clear key inside a frame.
QRect keyRect(int k, int top)
{
    constexpr int w = 56, h = 36, x0 = 18, dx = 64, dy = 40;
    if (k == 0)
        return {x0, top + 3 * dy, w, h};
    // The clear key takes the place of two keys: 56 + 64 = 120 wide, from the second column to the
    // end of the third.
    if (k == 10)
        return {x0 + dx, top + 3 * dy, w + dx, h};
    // Rows count from the top, with 7-8-9 uppermost. For k = 5: row 2 - 4/3 = 1 and column 4 % 3 =
    // 1, so the key sits at x = 82, y = top + 40.
    const int row = 2 - (k - 1) / 3;
    const int col = (k - 1) % 3;
    return {x0 + col * dx, top + row * dy, w, h};
}

QLabel* debugLabel(QWidget* parent, const QString& name, const QRect& r)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// The number a display text shows, as the ten-key holds it.
int shownValue(const SetData& d) { return shownNumber(gfnvGetShowValue(d)); }

} // namespace

// Creates the controls once, without any setting in them; lblRow_Change later fills them and picks
// the frame. Array positions matter: the index of a key, choice or digit button is the number its
// handler receives.
void frmSetting::buildPanel()
{
    for (int i = 0; i < 4; ++i) {
        auto* f = new QGroupBox(this);
        f->setObjectName(QStringLiteral("fraSet_%1").arg(i));
        f->setGeometry(kFrameRect);
        f->hide();
        fraSet[static_cast<size_t>(i)] = f;
    }
    // Placeholder titles: a frame gets the kind or item name of the current setting whenever it is
    // shown.
    static const char* const designCaptions[] = {"登録（０．時間）", "登録（１．する／しない）", "登録（２．繰返し）", "登録（３．スライダ）"};
    for (int i = 0; i < 4; ++i)
        fraSet[static_cast<size_t>(i)]->setTitle(QString::fromUtf8(designCaptions[i]));

    // Ten-key.
    txtTenKey = new QLineEdit(fraSet[0]);
    txtTenKey->setObjectName(QStringLiteral("txtTenKey"));
    txtTenKey->setGeometry(18, 22, 184, 24);
    txtTenKey->setAlignment(Qt::AlignRight);
    txtTenKey->hide();
    // textEdited reports only the user's typing, not setText, so code that changes the text must
    // store the value itself.
    connect(txtTenKey, &QLineEdit::textEdited, this, [this] { txtTenKey_Change(); });
    for (int k = 0; k <= 10; ++k) {
        auto* b = new QPushButton(k == 10 ? QStringLiteral("クリア") : QString::number(k), fraSet[0]);
        b->setObjectName(QStringLiteral("cmdTenKey_%1").arg(k));
        b->setGeometry(keyRect(k, 54));
        b->setFocusPolicy(Qt::StrongFocus);
        // No clicked signal is connected for these keys. Mouse and keyboard both go through
        // panelKey, so a digit counts the same whichever key has the focus.
        b->installEventFilter(this);
        cmdTenKey[static_cast<size_t>(k)] = b;
    }

    // Choice list.
    for (int i = 0; i < 5; ++i) {
        auto* o = new QRadioButton(fraSet[1]);
        o->setObjectName(QStringLiteral("optMode_%1").arg(i));
        o->setGeometry(20, 28 + 38 * i, 190, 28);
        // clicked does not fire on setChecked, so the load can check a button without running the
        // handler and then calls the handler itself.
        connect(o, &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
        optMode[static_cast<size_t>(i)] = o;
    }

    // Repeat count.
    for (int k = 0; k < 10; ++k) {
        auto* b = new QPushButton(QString::number(k), fraSet[2]);
        b->setObjectName(QStringLiteral("optTimes_%1").arg(k));
        b->setGeometry(keyRect(k, 34));
        b->setCheckable(true);
        // Exclusive among the buttons of the same parent, so checking one count releases the
        // previous one.
        b->setAutoExclusive(true);
        b->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #ffffc0; font-weight: bold; }"));
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, k] { optTimes_Click(k); });
        optTimes[static_cast<size_t>(k)] = b;
    }

    // Slider (debug mode).
    sldValue = new QSlider(Qt::Horizontal, fraSet[3]);
    sldValue->setObjectName(QStringLiteral("sldValue"));
    sldValue->setGeometry(14, 90, 196, 30);
    sldValue->setTickPosition(QSlider::TicksBelow);
    // Unlike clicked, valueChanged also fires when code moves the slider or its range; the load
    // blocks signals for that reason.
    connect(sldValue, &QSlider::valueChanged, this, [this](int v) { sldValue_Change(v); });
    lblSliderMin = new QLabel(fraSet[3]);
    lblSliderMin->setObjectName(QStringLiteral("lblSliderMin"));
    lblSliderMin->setGeometry(14, 124, 96, 18);
    lblSliderMax = new QLabel(fraSet[3]);
    lblSliderMax->setObjectName(QStringLiteral("lblSliderMax"));
    lblSliderMax->setGeometry(114, 124, 96, 18);
    lblSliderMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    fraHint = new QGroupBox(QStringLiteral("説明"), this);
    fraHint->setObjectName(QStringLiteral("fraHint"));
    fraHint->setGeometry(568, 300, 225, 150);
    lblHint = new QLabel(fraHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setGeometry(10, 20, 205, 122);
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblMin = debugLabel(this, QStringLiteral("lblMin"), {568, 458, 72, 18});
    lblMax = debugLabel(this, QStringLiteral("lblMax"), {644, 458, 72, 18});
    lblChange = debugLabel(this, QStringLiteral("lblChange"), {720, 458, 72, 18});
    lblChange->installEventFilter(this);
    lblSetNo = debugLabel(this, QStringLiteral("lblSetNo"), {568, 480, 72, 18});
    lblRow = debugLabel(this, QStringLiteral("lblRow"), {644, 480, 72, 18});
    lblCol = debugLabel(this, QStringLiteral("lblCol"), {720, 480, 72, 18});
}

// The member is the state and the label merely mirrors it. Nothing is loaded here, so a caller can
// set row and column first and load once.
void frmSetting::setRow(int iRow)
{
    m_row = iRow;
    lblRow->setText(QString::number(iRow));
}

void frmSetting::setCol(int iCol)
{
    m_col = iCol;
    lblCol->setText(QString::number(iCol));
}

// An unchanged row loads nothing. To refresh the panel on the same row, for example after the
// grids were reread, call lblRow_Change directly, as endingA and endingB do.
void frmSetting::setRowCaption(int iRow)
{
    if (m_row == iRow)
        return;
    setRow(iRow);
    lblRow_Change();
}

void frmSetting::setColCaption(int iCol)
{
    if (m_col == iCol)
        return;
    setCol(iCol);
    lblCol_Change();
}

void frmSetting::lblCol_Change()
{
    // m_row holds the first grid row of a triple, so (m_row + 2) / 3 is the matrix row: 1 gives 1,
    // 4 gives 2, 7 gives 3. On a move from matrix row 1, column 1 to row 2, column 2, the column
    // arrives while m_row is still 1; loading now would show a setting from the old row.
    const QModelIndex cur = sstLine->currentIndex();
    // The matrix handler sets the row next; that change loads.
    if (cur.isValid() && m_col == cur.column() + 1 && cur.row() + 1 != (m_row + 2) / 3)
        return;
    if (m_row > 0)
        lblRow_Change();
}

void frmSetting::lblRow_Change()
{
    // Moving through a list only shows the row: the list keeps the keyboard,
    // so the next arrow moves on instead of changing the value shown.
    QPointer<QWidget> list = QApplication::focusWidget();
    // The focus may be on a child of a view; it is traced back to the view itself. Focus anywhere
    // else gives null, and the input control chosen below receives it instead.
    if (list && list != sstLine && list != sstSetting)
        list = sstLine->isAncestorOf(list) ? sstLine : sstSetting->isAncestorOf(list) ? sstSetting : nullptr;
    // Disabling the form takes the focus away from its children, so the list has to be noted
    // before this line and the focus set again only after the form is enabled.
    setEnabled(false);
    // The load itself never marks the editor as changed.
    const bool wasHeld = m_markHeld;
    // The earlier state is put back at the end rather than cleared, so a load that runs inside
    // another hold does not release it.
    m_markHeld = true;
    m_focusTarget = nullptr;

    const int g = m_row;
    const bool lineTab = selectedTab() == 0;
    const int b = lineTab ? m_col : 0;
    int frame = -1;
    if (g >= 1 && g <= m_grid.rowCount()) {
        // Three grid rows form one matrix row. With g = 4 and b = 2 the matrix index is row (4 +
        // 2) / 3 - 1 = 1, column 1, both counted from 0.
        if (lineTab && b >= 1 && b <= 3 && g <= m_grid.lineRowCount())
            sstLine->setCurrentIndex(m_lineModel->index((g + 2) / 3 - 1, b - 1));
        sstSetting->setCurrentIndex(m_settingModel->index(g - 1, 0));
        // On the line tab the column selects the row within the triple: g = 4 and b = 2 give grid
        // row 5. The cap keeps the result inside the grid.
        const int r = std::min((lineTab && b > 0) ? g + b - 1 : g, m_grid.rowCount());
        m_rec = m_grid.record(g, r);
        lblHint->setText(m_grid.row(r).hint);
        lblSetNo->setText(QString::number(m_rec.SetNo));
        // The limits go through the same display conversion as the value, using a copy of the
        // record with its Value replaced. The ten-key can then compare the typed number with m_min
        // and m_max in the same unit.
        SetData limit = m_rec;
        limit.Value = m_rec.Min;
        m_min = shownValue(limit);
        limit.Value = m_rec.Max;
        m_max = shownValue(limit);
        lblMin->setText(QString::number(m_min));
        lblMax->setText(QString::number(m_max));

        // A negative frame means an unknown input mode: it is reported, and the loop at the end
        // hides all four frames.
        frame = inputFrame(m_rec.InputMode, gfDebug);
        if (frame < 0)
            gsbErrorMsg(QStringLiteral("入力モードが不正 %1 （lblSetNo_Change）").arg(m_rec.InputMode), false);
        txtTenKey->setVisible(gfDebug && m_rec.InputMode == 0);
        switch (frame) {
        case 0: {
            // Only a value outside the limits is rewritten by the load; one
            // the display rounds (5.5 s shown as "５秒") keeps its value.
            const QString num = QString::number(shownValue(m_rec));
            const TenKeyResult r = tenKeyChanged({num, 0, 0}, m_min, m_max);
            m_tenKeyGuard = true;
            txtTenKey->setText(r.state.text);
            m_tenKeyGuard = false;
            if (r.beep) {
                ui().beep();
                tenKeyValue();
            }
            txtTenKey->setSelection(0, 1);
            // With the focus on a digit key, typed digits reach panelKey even though the text
            // field is hidden outside debug mode.
            m_focusTarget = cmdTenKey[0];
            break;
        }
        case 1: {
            const QString d = gfnvGetShowValue(m_rec);
            int chosen = -1;
            for (int i = 0; i < 5; ++i) {
                QRadioButton* o = optMode[static_cast<size_t>(i)];
                const QString& text = m_rec.Select[static_cast<size_t>(i)];
                o->setText(text);
                o->setVisible(!text.isEmpty());
                // Without a ShowStr the choice stands for its position, 0 to 4; otherwise its
                // caption is converted to the stored value. optMode_Click relies on this table
                // being filled first.
                m_modeValue[static_cast<size_t>(i)] = m_rec.ShowStr.isEmpty() ? i : gfnlGetSetValue(m_rec, text);
                if (chosen < 0 && !text.isEmpty() && text == d)
                    chosen = i;
            }
            if (chosen >= 0) {
                optMode[static_cast<size_t>(chosen)]->setChecked(true);
                // For a line kind whose stored value equals this position, the handler returns at
                // once, so merely showing the setting asks no question.
                optMode_Click(chosen);
                m_focusTarget = optMode[static_cast<size_t>(chosen)];
            }
            break;
        }
        case 2:
            for (int k = 0; k < 10; ++k) {
                // Only counts within the limits are offered: Min 1 and Max 5 show the buttons 1 to
                // 5. panelKey tests the same visibility before it accepts a typed digit.
                const bool allowed = m_rec.Min <= k && k <= m_rec.Max;
                optTimes[static_cast<size_t>(k)]->setVisible(allowed);
                optTimes[static_cast<size_t>(k)]->setEnabled(allowed);
            }
            // The value is used as an array index below, so anything outside 0 to 9 must be kept
            // out.
            if (m_rec.Value >= 0 && m_rec.Value <= 9) {
                QPushButton* t = optTimes[static_cast<size_t>(m_rec.Value)];
                t->setChecked(true);
                optTimes_Click(m_rec.Value);
                m_focusTarget = t;
            }
            break;
        case 3: {
            lblSliderMin->setText(QString::number(m_rec.Min) + QStringLiteral("ms"));
            lblSliderMax->setText(QString::number(m_rec.Max) + QStringLiteral("ms"));
            // Changing the range can move the slider's value; with signals on, that interim value
            // would be written into the record.
            const bool was = sldValue->blockSignals(true);
            // The end that moves first is the one that keeps minimum below maximum. From 0-100 to
            // 200-500 the maximum goes first, passing through 0-500; from 500-900 to 0-100 the
            // minimum goes first, passing through 0-900.
            if (sldValue->minimum() < m_rec.Max) {
                sldValue->setMaximum(m_rec.Max);
                sldValue->setMinimum(m_rec.Min);
            } else {
                sldValue->setMinimum(m_rec.Min);
                sldValue->setMaximum(m_rec.Max);
            }
            sldValue->setSingleStep(10);
            sldValue->setPageStep(100);
            // About ten ticks over the range: 50 to 1050 gives one every 100. A range narrower
            // than 10 would divide to 0, hence the lower bound of 1.
            sldValue->setTickInterval(std::max(1, (m_rec.Max - m_rec.Min) / 10));
            sldValue->setValue(m_rec.Value);
            sldValue->blockSignals(was);
            // A stored value outside the range comes back clamped.
            if (sldValue->value() != m_rec.Value)
                sldValue_Change(sldValue->value());
            m_focusTarget = sldValue;
            break;
        }
        default: break;
        }
    } else {
        lblHint->clear();
    }
    for (int i = 0; i < 4; ++i) {
        QGroupBox* f = fraSet[static_cast<size_t>(i)];
        if (i == frame)
            f->setTitle(m_rec.SetType == 1 ? m_rec.Kind : m_rec.Item);
        f->setVisible(i == frame);
    }

    // Must come before the focus calls, since a disabled widget cannot take the focus.
    setEnabled(true);
    if (list)
        gsbSetFocus(list);
    else if (m_focusTarget)
        gsbSetFocus(m_focusTarget);
    m_markHeld = wasHeld;
}

// Ten-key -------------------------------------------------------------------

namespace {
// Captures text and selection for the ten-key functions; with nothing selected, selStart is the
// cursor position.
TenKeyState stateOf(const QLineEdit* t)
{
    TenKeyState s;
    s.text = t->text();
    if (t->hasSelectedText()) {
        s.selStart = t->selectionStart();
        s.selLength = static_cast<int>(t->selectedText().size());
    } else {
        s.selStart = t->cursorPosition();
    }
    return s;
}

// setText puts the cursor at the end, so the selection or cursor is placed after the text.
void apply(QLineEdit* t, const TenKeyState& s)
{
    if (t->text() != s.text)
        t->setText(s.text);
    if (s.selLength > 0)
        t->setSelection(s.selStart, s.selLength);
    else
        t->setCursorPosition(s.selStart);
}
} // namespace

// Turns the displayed text back into the stored value by the rules of the current record, then
// passes the record on to the grids. m_rec must therefore already be the setting whose text is
// shown.
void frmSetting::tenKeyValue()
{
    m_rec.Value = gfnlGetSetValue(m_rec, txtTenKey->text());
    psbShowSettingValue(m_rec);
}

void frmSetting::txtTenKey_Change()
{
    // The guard is set while the handlers change the text themselves, so a nested call cannot
    // store a half-finished entry.
    if (m_tenKeyGuard)
        return;
    m_tenKeyGuard = true;
    TenKeyState s;
    s.text = txtTenKey->text();
    s.selStart = txtTenKey->cursorPosition();
    const TenKeyResult r = tenKeyChanged(s, m_min, m_max);
    apply(txtTenKey, r.state);
    if (r.beep)
        ui().beep();
    tenKeyValue();
    m_tenKeyGuard = false;
}

void frmSetting::tenKeyDigit(int k)
{
    m_mouseDown = false;
    m_tenKeyGuard = true;
    // The mk:: prefix is needed: inside the class the plain name finds this member, not the free
    // function that works out the new text.
    const TenKeyResult r = mk::tenKeyDigit(stateOf(txtTenKey), k, m_min, m_max);
    apply(txtTenKey, r.state);
    if (r.beep)
        ui().beep();
    tenKeyValue();
    m_tenKeyGuard = false;
}

void frmSetting::tenKeyClear()
{
    m_mouseDown = false;
    const TenKeyState s = mk::tenKeyClear(m_min);
    // setText does not emit textEdited, so the change handler is called by hand, and only after
    // the guard is released, as it would return at once otherwise. If the text is already the
    // cleared one, no value is written.
    if (txtTenKey->text() != s.text) {
        m_tenKeyGuard = true;
        txtTenKey->setText(s.text);
        m_tenKeyGuard = false;
        txtTenKey->setCursorPosition(0);
        txtTenKey_Change();
    }
    txtTenKey->setSelection(0, static_cast<int>(s.text.size()));
}

// Choices, repeat count, slider ----------------------------------------------

void frmSetting::optMode_Click(int k)
{
    SetData& d = m_rec;
    // These settings choose a line kind, and a new kind can bring its own initial values. Yes
    // stores the kind and loads those values, No stores the kind alone, Cancel leaves the record
    // as it was. Choice 0 of TransLine is stored without asking.
    const bool kind = d.SetNo == setno::AnsLine || d.SetNo == setno::AnsLineCopy || d.SetNo == setno::TransLine;
    bool yes = false;
    if (kind) {
        if (k == d.Value)
            return;
        if (d.SetNo != setno::TransLine || k > 0) {
            const int msg = d.SetNo == setno::TransLine ? msgno::TransLineKindDefaults : msgno::AnsLineKindDefaults;
            const int a = gfniMsgBox(msg, d.Select[static_cast<size_t>(k)]);
            if (a == vbCancel) {
                // The click has already moved the radio button, so the one for the unchanged value
                // is checked again.
                if (d.Value >= 0 && d.Value < 5)
                    optMode[static_cast<size_t>(d.Value)]->setChecked(true);
                return;
            }
            yes = a == vbYes;
        }
    }
    d.Value = m_modeValue[static_cast<size_t>(k)];
    psbShowSettingValue(d);
    if (yes) {
        // Saving has to come first: setLineDefault ends by rereading the grids from the database,
        // and the new kind and other unsaved edits would be lost.
        psbSetAllSettingData();
        // d refers to m_rec, which the reload at the end of this call replaces, so d no longer
        // stands for the clicked choice afterwards.
        setLineDefault(d);
        gfDataChange = true;
        setChangeMark(false);
    }
}

void frmSetting::optTimes_Click(int k)
{
    m_rec.Value = k;
    psbShowSettingValue(m_rec);
}

void frmSetting::sldValue_Change(int v)
{
    m_rec.Value = v;
    psbShowSettingValue(m_rec);
}

void frmSetting::lblChange_DblClick()
{
    const int a = ui().messageBox(plainBox(QStringLiteral("設定を保存しますか？"), MsgIcon::None, MsgButtons::YesNo, vbYes));
    if (a == vbYes) {
        psbSetAllSettingData();
        setChangeMark(false);
    }
    // The grids are reread after either answer, so No discards the unsaved edits and brings back
    // the stored values.
    sbReadSettingData();
    lblRow_Change();
}

// True means the event is used up here; false lets the control handle it as usual, for instance to
// draw a pressed key.
bool frmSetting::panelKey(QObject* watched, QEvent* ev)
{
    const QEvent::Type type = ev->type();
    if (watched == lblChange) {
        if (type == QEvent::MouseButtonDblClick) {
            lblChange_DblClick();
            return true;
        }
        return false;
    }
    const auto key = std::find(cmdTenKey.begin(), cmdTenKey.end(), watched);
    if (key != cmdTenKey.end()) {
        const int k = static_cast<int>(key - cmdTenKey.begin());
        if (type == QEvent::MouseButtonPress) {
            m_mouseDown = true;
        } else if (type == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(ev);
            // As with a normal click, releasing outside the key cancels the entry.
            if ((*key)->rect().contains(me->position().toPoint())) {
                if (k == 10)
                    tenKeyClear();
                else
                    tenKeyDigit(k);
            }
            m_mouseDown = false;
        } else if (type == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            const QString t = ke->text();
            // The digit typed counts, not the key that has the focus: pressing 7 while key 2 is
            // focused moves the focus to key 7 and enters 7. A space is printable and thus
            // dropped, so it does not press the focused key.
            if (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9') {
                const int d = t[0].unicode() - u'0';
                gsbSetFocus(cmdTenKey[static_cast<size_t>(d)]);
                tenKeyDigit(d);
                return true;
            }
            // Other characters are dropped; navigation keys pass.
            return t.size() == 1 && t[0].isPrint();
        } else if (type == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            // Clearing acts on release. On the press, both keys carry a control character, which
            // is not printable and so passes the test above.
            if (ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Backspace) {
                gsbSetFocus(cmdTenKey[10]);
                tenKeyClear();
                return true;
            }
        }
        return false;
    }
    const auto times = std::find(optTimes.begin(), optTimes.end(), watched);
    if (times != optTimes.end() && type == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(ev);
        const QString t = ke->text();
        if (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9') {
            QPushButton* o = optTimes[static_cast<size_t>(t[0].unicode() - u'0')];
            // A digit outside the limits has a hidden button; it is swallowed without changing the
            // value.
            if (o->isVisible() && o->isEnabled()) {
                gsbSetFocus(o);
                o->setChecked(true);
                // setChecked does not emit clicked, so the value is stored by this direct call.
                optTimes_Click(t[0].unicode() - u'0');
            }
            return true;
        }
    }
    return false;
}

} // namespace mk
