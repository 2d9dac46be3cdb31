#pragma once
// Small widget helpers the schedule screens share: named controls placed in
// pixels, list grids, the answer-mode legend and the pattern button colours.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace mk {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QRect& r);
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& r);
// A read-only grid of whole rows with an item in every cell.
QTableWidget* makeGrid(QWidget* parent, const QString& name, int rows, const QStringList& headers);
// Cell text with a background (&HBBGGRR).
void setCell(QTableWidget* g, int row, int col, const QString& text, std::int32_t bgr = 0xFFFFFF);

// Legend label i (0 stop, 1 selection, 2 tree, 3 transfer-only, 4 answer-only)
// in the colour the charts use, named lblAnsMode_i.
QLabel* makeLegendLabel(QWidget* parent, int i, const QRect& r);

// A floating label in the tool-tip colours, hidden (a time or month beside the pointer).
QLabel* makeTipLabel(QWidget* parent, const QString& name);

// Asks a Yes/No question outside the catalogue (question icon, the
// program's title, Yes the default). True for Yes.
bool askYesNo(const QString& text);

// Holds the repaint of the window behind a modal dialog (greyed, disabled
// while the dialog is open) until the dialog has painted: the user waits for
// the dialog, not for the screen behind it. A child of the dialog; the window
// paints again at once after the dialog's first paint, or on release().
class BehindHold : public QObject {
public:
    BehindHold(QWidget* dialog, QWidget* behind);
    ~BehindHold() override;
    void release();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QPointer<QWidget> m_behind;
};

// A pattern button in a colour (&HBBGGRR) or, without one, the button face;
// the pressed one is drawn sunken.
void paintPatternButton(QPushButton* b, std::optional<std::int32_t> bgr);

} // namespace mk
