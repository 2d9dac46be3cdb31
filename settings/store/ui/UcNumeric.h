#pragma once
// Numeric input control: a right-aligned text box that takes only digits,
// with a spin control beside it. The number is kept between Min and Max
// while the user types; a corrected entry is selected whole and beeps.
#include <QColor>
#include <QWidget>

class QLineEdit;
class QToolButton;

// Selects the whole text of a text box (every GotFocus of name and number boxes).
void gsbSelectAllText(QLineEdit* txt);

class UcNumeric : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qint32 Value READ Value WRITE setValue)
    Q_PROPERTY(qint32 Min READ Min WRITE setMin)
    Q_PROPERTY(qint32 Max READ Max WRITE setMax)
    Q_PROPERTY(bool Wrap READ Wrap WRITE setWrap)
    Q_PROPERTY(bool BeepOn READ BeepOn WRITE setBeepOn)
    Q_PROPERTY(bool FocusSel READ FocusSel WRITE setFocusSel)
    Q_PROPERTY(QString ToolText READ ToolText WRITE setToolText)

public:
    explicit UcNumeric(QWidget* parent = nullptr);

    qint32 Value() const;
    void setValue(qint32 v);
    qint32 Min() const { return m_min; }
    void setMin(qint32 v) { m_min = v; }
    qint32 Max() const { return m_max; }
    void setMax(qint32 v) { m_max = v; }
    bool Wrap() const { return m_wrap; }
    void setWrap(bool w) { m_wrap = w; }
    bool BeepOn() const { return m_beepOn; }
    void setBeepOn(bool b) { m_beepOn = b; }
    bool FocusSel() const { return m_focusSel; }
    void setFocusSel(bool b) { m_focusSel = b; }
    QString ToolText() const;
    void setToolText(const QString& s);
    void setBackColor(const QColor& c);
    void setForeColor(const QColor& c);

    void Refresh();
    void SetFocus();
    // One step of the spin control: +1 up, -1 down.
    void spin(int delta);

    QLineEdit* textBox() const { return m_txt; }
    static constexpr int kSpinWidth = 16;  // pixels

    QSize sizeHint() const override;

signals:
    void Change();
    // The filtered key (a character code, 0 drops it); the form may change it.
    void KeyPress(int& KeyAscii);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void focusInEvent(QFocusEvent* ev) override;
    void changeEvent(QEvent* ev) override;

private:
    void onTextChanged();
    void layoutParts();
    QString filterTyped(const QString& text);

    QLineEdit* m_txt;
    QWidget* m_upd;
    QToolButton* m_up;
    QToolButton* m_down;
    qint32 m_min = 0;
    qint32 m_max = 10;
    bool m_wrap = false;
    bool m_beepOn = true;
    bool m_focusSel = true;
    bool m_guard = false;
};
