#pragma once
// The protocol by which the non-modal screens open one another inside the
// frame: the opener calls the child's msbShowForm with itself; the child hides
// or disables the opener; when the child unloads it calls msbBackForm on its
// opener with its own form name and one value. The main menu is the root of
// every chain and stands in for an opener that has gone.
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QMdiSubWindow;

namespace mk {

class FormBase : public QWidget {
    Q_OBJECT
public:
    // formName becomes the objectName ("frmShowFlow", "frmCard", ...).
    explicit FormBase(const QString& formName, QWidget* parent = nullptr);
    ~FormBase() override;

    QString formName() const { return objectName(); }

    // The opener's form name, set on entry.
    QString Tag;

    // Called by a child that closes. The default shows this screen again.
    virtual void msbBackForm(const QString& sFormName, int16_t iInfo);

    // The screen's caption as the window shows it.
    QString caption() const;
    void setCaption(const QString& s);

    // The MDI window holding this screen, or this screen itself outside a frame.
    QWidget* frameWindow();

    // Unloads the screen through the exit steps (its back button does this).
    void unloadForm();

    bool isUnloading() const { return m_unloading; }

    // The frame asks the main menu when it closes: may the program end (the
    // change question), then the menu's exit clean-up.
    virtual bool queryUnload() { return true; }
    virtual void formUnload() {}

    // Stores the edits the screen shows but keeps back until it is left, as
    // leaving it would (the program is ended from outside first).
    virtual void writePendingEdits() {}

protected:
    // Entry steps 1-4: keeps the opener, hides or disables it, and disables
    // this screen. The screen's own set-up follows, then endShow().
    void beginShow(QWidget* objForm);
    // Entry steps 6-7: the back button's tooltip, then the screen is shown
    // and enabled. fixedBackTip replaces the opener-based tooltip.
    void endShow(QAbstractButton* cmdBack, const QString& fixedBackTip = {});

    // The screen's saving of pending edits before it calls back.
    virtual void saveOnUnload() {}
    // False when the screen handed the return to another screen itself.
    virtual bool returnToOpener() { return true; }
    // The value sent back to the opener.
    virtual int16_t backValue() const { return 0; }

    void closeEvent(QCloseEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;

    QPointer<QWidget> mobjForm;

private:
    // The opener's control that had the keyboard when this screen opened.
    QPointer<QWidget> m_openerFocus;
    bool m_unloading = false;
};

// Enter or keypad Enter that no control of `screen` took: presses the
// command button that has the focus, as Space does. Qt does this only in
// dialogs, and a screen is none. True when a button was pressed.
bool pressFocusedButton(QWidget* screen, QKeyEvent* ev);

// F1 on `screen` (a control of it has the focus) presses its help button
// "cmdHelp" when that can be pressed, or calls `help` where there is none.
void helpOnF1(QWidget* screen, std::function<void()> help = {});

// Screens that exist register how they open; buttons of the others stay
// disabled. Arguments are the screen's mode arguments after the opener.
// An empty opener removes the screen again (tests).
using ScreenOpener = std::function<void(QWidget* objForm, const QVariantList& args)>;
void registerScreen(const QString& formName, ScreenOpener opener);
bool hasScreen(const QString& formName);
// The form names of every screen built in.
QStringList registeredScreens();
// False when no such screen is built into the program.
bool openScreen(const QString& formName, QWidget* objForm, const QVariantList& args = {});

// Puts `opener` in place of a screen for the life of the object and then
// brings back what was there before (tests: an opener that captures locals
// must not outlive them).
class ScopedScreen {
public:
    ScopedScreen(const QString& formName, ScreenOpener opener);
    ~ScopedScreen();
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

private:
    QString m_formName;
    ScreenOpener m_previous;
};

// writePendingEdits of every screen that is open and not unloading.
void writeEveryPendingEdit();

// The main menu (root of every chain); null until it exists.
void setMainMenu(FormBase* menu);
FormBase* mainMenu();

// Where screens are shown: the frame's MDI area (tests may leave it unset).
class QMdiAreaHost {
public:
    virtual ~QMdiAreaHost() = default;
    virtual QMdiSubWindow* addScreen(QWidget* screen) = 0;
    // Called just before a screen is shown: whatever the frame changes
    // around its area for that screen is settled while the screen is hidden.
    virtual void prepareScreen(QWidget*) {}
};
// Lets the host prepare for `screen`, when there is a host.
void prepareScreen(QWidget* screen);
void setScreenHost(QMdiAreaHost* host);
QMdiAreaHost* screenHost();

} // namespace mk
