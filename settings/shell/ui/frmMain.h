#pragma once
// The program's MDI frame. Every screen lives inside it; it is closed from
// the main menu, and refuses outside close requests while another screen is
// in front.
#include "screens/FormBase.h"

#include <QMainWindow>

class QMdiArea;

namespace mk {

class frmMain : public QMainWindow, public QMdiAreaHost {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QMdiSubWindow* addScreen(QWidget* screen) override;
    // The frame's menu bar is decided for the screen about to be shown, so
    // the screen does not move down after it appears.
    void prepareScreen(QWidget* screen) override;

    // The program ends itself (the main menu's End): no close rule applies.
    void endProgram();
    // Whether the last close request was refused, and with a message.
    enum class CloseVerdict { Pass, RefusedSilently, RefusedWithMessage };
    CloseVerdict judgeCloseRequest() const;

    // The icon in every size, for the desktop's task list and switcher; the
    // frame is made with the title bars' small sizes only.
    void drawWholeIcon();

    // "左上に揃える": the active screen to the frame's top-left corner.
    void alignActiveTopLeft();
    // Shows the frame's own menu bar only while the screen in front has none.
    void updateOwnMenu();

signals:
    // The frame has done its exit work; the program may end.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* ev) override;

private:
    QMdiArea* m_mdi;
    void setOwnMenuVisible(bool visible);

    bool m_endByProgram = false;
    bool m_unloaded = false;
};

// The frame while it exists (owner of help windows and boxes).
frmMain* mainFrame();

} // namespace mk
