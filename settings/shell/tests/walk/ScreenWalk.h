#pragma once
// A walk through every screen the program can open, with input delivered as
// the window system delivers it (through the top-level QWindow, in window
// coordinates). From the screen in front it hovers a grid over the window and
// every widget's centre and corners, Tabs and Shift+Tabs round the focus
// chain, presses every enabled control and follows whatever opens (a screen,
// a dialog, a window of its own, a popup), walks that too and comes back the
// way a user would. It knows no screen by name: it reads the widgets.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class QTimer;

namespace mk {
class FormBase;
class frmMain;
}

namespace mk::test {

struct WalkCounts {
    int moves = 0;
    int presses = 0;
    int keys = 0;
    int visits = 0;
};

class ScreenWalk {
public:
    struct Options {
        int gridStep = 8;            // px between hover points
        bool restOnHints = true;     // give hover hints and tooltips their time
        bool checkFits = false;      // controls must lie inside the program window
        QSize programWindow{1024, 768};
        int maxDepth = 6;
        // Walk every dialog that opens modally (else only expectDialog's).
        bool walkDialogs = true;
    };

    ScreenWalk(frmMain* frame, Options options);
    ~ScreenWalk();

    // Walks the screen in front and everything it opens; comes back to it.
    void walkFront();
    // Walks a dialog the caller is about to exec (the hook walks and closes it).
    void expectDialog();

    // Leaves a screen by its back button, as a user does.
    void goBackFrom(FormBase* s, const QString& where) { goBack(s, where); }

    // The screen in front of the frame, if any.
    FormBase* front() const;

    // Faults found, each with where it was met.
    QStringList faults;
    // Input delivered, by screen ("formName caption" or a window's title).
    std::map<QString, WalkCounts> counts;
    // Form names of the screens walked.
    QSet<QString> reached;

    // Controls never to press (the program's End belongs to the caller).
    std::function<bool(QWidget*)> skip;

private:
    void walkScreen(FormBase* s, int depth, const QString& via);
    void walkWindowOf(QWidget* top, const QString& name, WalkCounts& c);
    void hoverGrid(QWidget* top, WalkCounts& c);
    void hoverWidgets(QWidget* root, WalkCounts& c);
    void restOnHints(QWidget* root, WalkCounts& c);
    void tabRound(QWidget* root, WalkCounts& c);
    void pressF1(QWidget* root, const QString& name, WalkCounts& c);
    void checkFocusSafe(QWidget* pressed, const QString& where);
    void pressAll(QWidget* root, int depth, const QString& name, WalkCounts& c, bool dialog);
    bool press(QWidget* w, WalkCounts& c);
    void afterStep(QWidget* root, int depth, const QString& where);
    void closePopups();
    void reactivate();
    void walkStrayWindows(int depth);
    void goBack(FormBase* s, const QString& where);
    void checkFits(FormBase* s, const QString& where);
    void onModalTick();
    void armModalWatch();
    QString keyOf(QWidget* w) const;

    frmMain* m_frame;
    Options m_opt;
    QSet<QString> m_walked;
    QSet<QString> m_rested;
    QSet<QWidget*> m_handledModals;
    QSet<QObject*> m_trapped;
    QSet<QString> m_f1Tried;
    QList<QPointer<QWidget>> m_knownWindows;
    std::vector<QTimer*> m_modalTimers;
    int m_depthNow = 0;
};

// The program's own widgets' warnings fail the walk: collects every message
// of QtWarningMsg and above while it lives.
class WarningTrap {
public:
    WarningTrap();
    ~WarningTrap();
    static QStringList& caught();
};

} // namespace mk::test
