/*
 * Keeps a whole number as the text of a line edit and reads it back by parsing, with no separate
 * stored value. The spin buttons and the Up and Down keys go through spin, typed and input-method
 * characters through eventFilter and filterTyped. Whichever way the text changes, onTextChanged
 * then limits it to Min and Max and emits Change. Setting Min or Max does not recheck the text;
 * new limits take effect at the next change or step.
 */
#include "store/ui/UcNumeric.h"
#include "store/ui/WindowHelpers.h"

#include "store/TextInput.h"
#include "store/UiPort.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

void gsbSelectAllText(QLineEdit* txt)
{
    if (txt)
        txt->setSelection(0, txt->text().size());
}

UcNumeric::UcNumeric(QWidget* parent)
    : QWidget(parent)
{
    m_txt = new QLineEdit(this);
    m_txt->setObjectName(QStringLiteral("txtNumeric"));
    m_txt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txt->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 9));
    m_txt->installEventFilter(this);

    m_upd = new QWidget(this);
    m_upd->setObjectName(QStringLiteral("updNumeric"));
    auto* col = new QVBoxLayout(m_upd);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_up = new QToolButton(m_upd);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(m_upd);
    m_down->setArrowType(Qt::DownArrow);
    // Holding a button repeats the step, and without a focus policy a click leaves the focus where
    // it was.
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        col->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { spin(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { spin(-1); });

    setFocusProxy(m_txt);
    setMinimumWidth(2 * kSpinWidth);
    // Set before the connection below, so the initial text raises no Change.
    m_txt->setText(QString::number(m_min));
    connect(m_txt, &QLineEdit::textChanged, this, &UcNumeric::onTextChanged);
    resize(sizeHint());
    layoutParts();
}

QSize UcNumeric::sizeHint() const
{
    return {25 + kSpinWidth, m_txt->sizeHint().height()};
}

// Text that does not parse reads as 0, even when 0 lies outside Min to Max. The clamp keeps the
// cast within the range of qint32.
qint32 UcNumeric::Value() const
{
    double v = 0;
    if (!mk::parseNumber(m_txt->text(), v))
        return 0;
    return static_cast<qint32>(std::clamp(v, -2147483648.0, 2147483647.0));
}

void UcNumeric::setValue(qint32 v) { m_txt->setText(QString::number(v)); }

QString UcNumeric::ToolText() const { return m_txt->toolTip(); }
void UcNumeric::setToolText(const QString& s) { m_txt->setToolTip(s); }

void UcNumeric::setBackColor(const QColor& c)
{
    QPalette p = m_txt->palette();
    p.setColor(QPalette::Base, c);
    m_txt->setPalette(p);
}

void UcNumeric::setForeColor(const QColor& c)
{
    QPalette p = m_txt->palette();
    p.setColor(QPalette::Text, c);
    m_txt->setPalette(p);
}

void UcNumeric::Refresh() { m_txt->update(); }

void UcNumeric::SetFocus()
{
    if (m_txt->isEnabled()) {
        showFocusMoves(m_txt);
        m_txt->setFocus(Qt::OtherFocusReason);
    }
}

// With Min 0 and Max 10, a step up from 10 gives 11, which becomes 0 with Wrap and stays 10
// without it. An empty range (Max below Min) makes the step do nothing.
void UcNumeric::spin(int delta)
{
    if (!isEnabled() || m_max < m_min)
        return;
    // Added in 64 bits, since a step up from 2147483647 would overflow qint32.
    qint64 v = Value() + static_cast<qint64>(delta);
    if (v > m_max)
        v = m_wrap ? m_min : m_max;
    else if (v < m_min)
        v = m_wrap ? m_max : m_min;
    setValue(static_cast<qint32>(v));
}

void UcNumeric::onTextChanged()
{
    if (m_guard)
        return;  // our own correction
    // Setting the corrected text fires textChanged again; the guard ends that nested call, so one
    // edit emits one Change.
    m_guard = true;
    const QString text = m_txt->text();
    const QString clamped = mk::limitNumText(text, m_min, m_max);
    if (clamped != text) {
        m_txt->setText(clamped);
        gsbSelectAllText(m_txt);
        if (m_beepOn)
            mk::ui().beep();
    }
    // Cleared before Change goes out, so a slot that sets a new value has it limited as well.
    m_guard = false;
    emit Change();
}

// KeyPress passes each filtered key by reference, so its slots must run directly for a change to
// count. A backspace acts on the box at once, while other kept characters are returned for the
// caller to insert.
QString UcNumeric::filterTyped(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        int key = gfniNumKeyFilter(ch.unicode());
        emit KeyPress(key);
        if (key == kKeyBackspace)
            m_txt->backspace();
        else if (key != 0)
            out.append(QChar(key));
    }
    return out;
}

bool UcNumeric::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj != m_txt)
        return QWidget::eventFilter(obj, ev);
    switch (ev->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) {
            spin(ke->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        const QString text = ke->text();
        // Editing and shortcut keys (Delete, arrows, Ctrl+V...) pass untouched;
        // pasted text is clamped by the change handler.
        if (text.isEmpty() || (ke->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        // Control characters such as Enter and Escape go on without the digit filter.
        if (text.size() == 1 && text.at(0).unicode() < 0x20 && text.at(0).unicode() != kKeyBackspace)
            return false;
        if (text.size() == 1 && text.at(0).unicode() == kKeyBackspace) {
            int key = kKeyBackspace;
            emit KeyPress(key);
            return key != kKeyBackspace;  // the form dropped or changed it
        }
        const QString kept = filterTyped(text);
        if (!kept.isEmpty())
            m_txt->insert(kept);
        // Consumed even when nothing was kept; otherwise the line edit would insert the rejected
        // character itself.
        return true;
    }
    case QEvent::InputMethod: {
        // Committed input-method text goes through the same filter as keys.
        auto* ime = static_cast<QInputMethodEvent*>(ev);
        if (!ime->commitString().isEmpty()) {
            const QString kept = filterTyped(ime->commitString());
            // The event carries the filtered text onward, and the line edit inserts it when false
            // is returned.
            ime->setCommitString(kept, ime->replacementStart(), ime->replacementLength());
        }
        return false;
    }
    case QEvent::FocusIn:
        if (m_focusSel) {
            // After the line edit's own focus handling has placed the cursor.
            QTimer::singleShot(0, m_txt, [t = m_txt] { gsbSelectAllText(t); });
        }
        return false;
    default:
        return false;
    }
}

void UcNumeric::resizeEvent(QResizeEvent* ev)
{
    QWidget::resizeEvent(ev);
    layoutParts();
}

// The text box takes the width left of the spin control: at 60 pixels, 44 and 16. When too narrow,
// it only widens the control, and the resize event that follows lays out the parts.
void UcNumeric::layoutParts()
{
    if (width() < 2 * kSpinWidth) {
        resize(2 * kSpinWidth, height());
        return;
    }
    const int h = m_txt->sizeHint().height();
    m_txt->setGeometry(0, 0, width() - kSpinWidth, h);
    m_upd->setGeometry(width() - kSpinWidth, 0, kSpinWidth, h);
    // Holds the height at the text box's own; once they match, no further resize is asked for and
    // the calls through resizeEvent end.
    if (height() != h)
        resize(width(), h);
}

void UcNumeric::focusInEvent(QFocusEvent* ev)
{
    QWidget::focusInEvent(ev);
    if (m_txt->isVisible() && m_txt->isEnabled())
        m_txt->setFocus(ev->reason());
}

void UcNumeric::changeEvent(QEvent* ev)
{
    QWidget::changeEvent(ev);
    if (ev->type() == QEvent::EnabledChange) {
        m_txt->setEnabled(isEnabled());
        m_upd->setEnabled(isEnabled());
    }
}
