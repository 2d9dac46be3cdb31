#pragma once
// What the editors' widget tests share: typing into a box, an opener that
// records what its screens send back, and an optional picture of a screen.
#include "common/testing/LayoutChecks.h"
#include "screens/FormBase.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStyle>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace mk::test {

// Types the text into the widget one character at a time, as the keyboard does.
inline void keyClicks(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// An opener as the main menu and the flow charts are to the editors.
class Opener : public FormBase {
public:
    explicit Opener(const QString& name) : FormBase(name) { setCaption(name + QStringLiteral("画面")); }
    void msbBackForm(const QString& sFormName, int16_t iInfo) override
    {
        backs.emplace_back(sFormName, iInfo);
        FormBase::msbBackForm(sFormName, iInfo);
    }
    std::vector<std::pair<QString, int16_t>> backs;
};

// MK_SCREENSHOT_DIR=<folder> saves a picture of the screen there for a look by eye.
inline void saveShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A cell's text as its grid draws it: cut with "…" where the column is too
// narrow for it.
inline QString drawnText(const QTableWidget* t, int row, int col)
{
    const QTableWidgetItem* item = t->item(row, col);
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : t->font();
    return QFontMetrics(font).elidedText(item->text(), t->textElideMode(), t->columnWidth(col) - 2 * margin - 1);
}

// The program window at 1024 x 768 as the frame makes it: its menu bar over
// the area that holds every screen at its top-left corner.
struct ProgramWindow : QMdiAreaHost {
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    ProgramWindow()
    {
        window.menuBar()->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
        window.setCentralWidget(area);
        window.resize(1024, 768);
        window.show();
        setScreenHost(this);
    }
    ~ProgramWindow() override { setScreenHost(nullptr); }
    QMdiSubWindow* addScreen(QWidget* screen) override { return area->addSubWindow(screen); }
};

} // namespace mk::test
