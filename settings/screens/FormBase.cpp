#include "screens/FormBase.h"

#include "store/Globals.h"
#include "store/UiPort.h"
#include "store/ui/WindowHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

namespace mk {
namespace {

QHash<QString, ScreenOpener>& screens()
{
    static QHash<QString, ScreenOpener> s;
    return s;
}

QPointer<FormBase> g_menu;
QMdiAreaHost* g_host = nullptr;

QWidget* windowOf(QWidget* w)
{
    if (auto* f = qobject_cast<FormBase*>(w))
        return f->frameWindow();
    return w;
}

// A screen shown while disabled is not made the area's active window; made
// active only at its first click, it would paint itself whole again then.
void activate(QWidget* win)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(win); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

QString captionOf(QWidget* w)
{
    if (auto* f = qobject_cast<FormBase*>(w))
        return f->caption();
    return w ? w->windowTitle() : QString();
}

} // namespace

bool pressFocusedButton(QWidget* screen, QKeyEvent* ev)
{
    if ((ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter)
        || (ev->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Checkable buttons stand for options, which Enter does not choose.
    auto* button = qobject_cast<QPushButton*>(screen->window()->focusWidget());
    if (!button || button->isCheckable() || !screen->isAncestorOf(button) || !button->isEnabled()
        || !button->isVisible())
        return false;
    ev->accept();
    button->click();
    return true;
}

void helpOnF1(QWidget* screen, std::function<void()> help)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), screen);
    key->setObjectName(QStringLiteral("keyHelp"));
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, screen, [screen, help = std::move(help)] {
        // The screen's own button, not one of a window it holds.
        for (auto* b : screen->findChildren<QAbstractButton*>(QStringLiteral("cmdHelp")))
            if (b->window() == screen->window()) {
                if (b->isVisible() && b->isEnabled())
                    b->click();
                return;
            }
        if (help)
            help();
    });
}

void writeEveryPendingEdit()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<FormBase*>(w); f && !f->isUnloading())
            f->writePendingEdits();
}

void registerScreen(const QString& formName, ScreenOpener opener)
{
    if (opener)
        screens().insert(formName, std::move(opener));
    else
        screens().remove(formName);
}

bool hasScreen(const QString& formName) { return screens().contains(formName); }

QStringList registeredScreens() { return screens().keys(); }

ScopedScreen::ScopedScreen(const QString& formName, ScreenOpener opener)
    : m_formName(formName), m_previous(screens().value(formName))
{
    registerScreen(formName, std::move(opener));
}

ScopedScreen::~ScopedScreen() { registerScreen(m_formName, std::move(m_previous)); }

bool openScreen(const QString& formName, QWidget* objForm, const QVariantList& args)
{
    const auto it = screens().constFind(formName);
    if (it == screens().constEnd())
        return false;
    (*it)(objForm, args);
    return true;
}

void setMainMenu(FormBase* menu) { g_menu = menu; }
FormBase* mainMenu() { return g_menu.data(); }
void setScreenHost(QMdiAreaHost* host) { g_host = host; }
QMdiAreaHost* screenHost() { return g_host; }

void prepareScreen(QWidget* screen)
{
    if (g_host)
        g_host->prepareScreen(screen);
}

FormBase::FormBase(const QString& formName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(formName);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

FormBase::~FormBase() = default;

QWidget* FormBase::frameWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

QString FormBase::caption() const { return windowTitle(); }

void FormBase::setCaption(const QString& s)
{
    setWindowTitle(s);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(s);
}

void FormBase::beginShow(QWidget* objForm)
{
    mobjForm = objForm;
    // A keyboard user finds the focus where it was when this screen closes.
    QWidget* focus = QApplication::focusWidget();
    m_openerFocus = objForm && focus && objForm->isAncestorOf(focus) ? focus : nullptr;
    if (g_host && !qobject_cast<QMdiSubWindow*>(parentWidget())) {
        QMdiSubWindow* sub = g_host->addScreen(this);
        // Protocol screens have no control box: they close through their
        // back button only and are neither minimised nor maximised by hand.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Every screen opens at the frame's top-left corner, where its layout
        // was planned; the area's own placement would put a screen beside the
        // hidden opener, partly out of the frame.
        sub->move(0, 0);
    }
    if (objForm) {
        QWidget* win = windowOf(objForm);
        if (objForm->objectName() == QLatin1String("frmMenu")) {
            win->hide();
        } else if (gfDebug) {
            // In debug mode the chain stays in sight, disabled and minimised.
            win->setEnabled(false);
            win->showMinimized();
            win->repaint();
        } else {
            // Out of sight at once: minimising first would lay out and paint
            // a window nobody sees.
            win->setEnabled(false);
            win->hide();
        }
        win->repaint();
    }
    ui().setBusy(true);
    ui().processEvents();
    frameWindow()->setEnabled(false);
    Tag = objForm ? objForm->objectName() : QString();
}

void FormBase::endShow(QAbstractButton* cmdBack, const QString& fixedBackTip)
{
    if (cmdBack)
        cmdBack->setToolTip(fixedBackTip.isEmpty() ? captionOf(mobjForm) + QStringLiteral("へ戻ります。")
                                                   : fixedBackTip);
    if (!findChild<QShortcut*>(QStringLiteral("keyHelp"), Qt::FindDirectChildrenOnly))
        helpOnF1(this);
    QWidget* win = frameWindow();
    prepareScreen(this);
    win->showNormal();
    win->setEnabled(true);
    activate(win);
    ui().setBusy(false);
}

void FormBase::msbBackForm(const QString&, int16_t)
{
    QWidget* win = frameWindow();
    prepareScreen(this);
    win->show();
    win->showNormal();
    win->repaint();
    win->setEnabled(true);
    activate(win);
}

void FormBase::unloadForm()
{
    if (m_unloading)
        return;
    m_unloading = true;
    QWidget* win = frameWindow();
    win->setEnabled(false);
    ui().setBusy(true);
    win->showMinimized();
    ui().processEvents();

    saveOnUnload();

    // An opener without the protocol (the welcome window) or one that has
    // gone hands the return to the main menu.
    FormBase* back = qobject_cast<FormBase*>(mobjForm.data());
    if (!back)
        back = mainMenu();
    if (back && back != this && returnToOpener()) {
        back->msbBackForm(formName(), backValue());
        if (m_openerFocus && back->isAncestorOf(m_openerFocus) && m_openerFocus->isVisible() && m_openerFocus->isEnabled())
            gsbSetFocus(m_openerFocus);
    }
    mobjForm.clear();
    ui().setBusy(false);

    win->hide();
    win->deleteLater();
}

void FormBase::keyPressEvent(QKeyEvent* ev)
{
    if (!pressFocusedButton(this, ev))
        QWidget::keyPressEvent(ev);
}

void FormBase::closeEvent(QCloseEvent* ev)
{
    if (m_unloading)
        ev->accept();
    else
        ev->ignore();
}

} // namespace mk
