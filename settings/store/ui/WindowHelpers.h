#pragma once
// Focus and window helpers every screen uses: move the focus without
// failing, take a command off a window's title bar, ask whether a form or a
// member of a control array is there, name the frame's active child.
#include <QString>

class QAbstractButton;
class QColor;
class QObject;
class QWidget;
class UcNumeric;

// Gives the control the focus when it is enabled and visible; a missing
// control or one that cannot take the focus now is left alone.
void gsbSetFocus(QWidget* ctl);
// Lets the window of `ctl` show the focus at once, as after a Tab, for a
// focus the program moves.
void showFocusMoves(QWidget* ctl);
// Gives a numeric input control the focus when it is enabled.
void gsbSetFocusNum(UcNumeric* ctl);

// Window commands of gfnlSetSysMenu.
enum SysMenuItem : int { smMinimize = 0, smMaximize = 1, smClose = 2, smRestore = 3 };
// Enables (fEnable) or removes one command of the form's window: minimise,
// maximise, close or restore (restore goes with maximise). A command once
// removed stays removed. Returns 1 when the window changed, 0 otherwise.
long gfnlSetSysMenu(QWidget* frm, int iItem, bool fEnable);

// True when there is no form or control (a QPointer that was cleared).
bool gfnfNotLoaded(const QObject* obj);
// True when the control array `name` of the form has element iIndex (a child
// named name_iIndex).
bool gfnfExistControl(const QWidget* frm, const QString& name, int iIndex);
// The objectName of the frame's active child form; "" when there is none.
QString gfnsGetActiveForm(const QWidget* frame);

// Gives a label or line its own text colour in every state, enabled or not.
// A palette and no style sheet: a sheet of its own puts the widget under the
// style sheet style, which is slow to build and to paint.
void setTextColour(QWidget* w, const QColor& colour);

// The window manager's close of `window` (its close box, drawn even where
// the window asks for none, or its close key) and an Escape that no control
// took press `button`, the window's own way out: never nothing else. While
// the button is disabled they do nothing, as the button would.
void closeThroughButton(QWidget* window, QAbstractButton* button);
