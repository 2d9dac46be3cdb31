/*
 * Builds the controls for entering one transfer destination and ties them to an EntryPanel, which
 * holds the state. build must run first, because connectTo and show use the widgets it creates.
 * Clicks on options and tabs reach the panel through the caller's act wrapper, which is expected
 * to call show afterwards. Typing skips act: the panel returns the text it accepts, and that goes
 * straight back into the box.
 */
#include "editors/ui/EntryWidgets.h"

#include "editors/ui/FormHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

namespace mk {
// setText emits textChanged but not textEdited, so the rewrite does not call the typing handler
// again. Returning early on equal text also keeps the box's selection and undo history.
void putFiltered(QLineEdit* box, const QString& kept)
{
    if (kept == box->text())
        return;
    // Read before setText, which moves the caret to the end. If the caret is at 5 and the filter
    // leaves 4 characters, it lands at 4.
    const int pos = box->cursorPosition();
    box->setText(kept);
    box->setCursorPosition(std::min<int>(pos, static_cast<int>(kept.size())));
}

int EntryWidgets::build(QWidget* frame, int top, bool fStep, const QString& sHint)
{
    label(frame, QStringLiteral("lblType"), QStringLiteral("転送種別"), 10, top, 80);
    tabTel = named(new QTabBar(frame), QStringLiteral("tabTel"));
    tabTel->addTab(QStringLiteral("内線"));
    tabTel->addTab(QStringLiteral("外線"));
    if (fStep)
        tabTel->addTab(QStringLiteral("切断"));
    tabTel->setGeometry(10, top + 22, 360, 28);
    tabTel->setExpanding(false);
    // Without fStep the third page stays null, and so does optKind[21], whose table row is skipped
    // below. connectTo and show test for these nulls.
    for (int t = 0; t < (fStep ? 3 : 2); ++t) {
        fraTabTel[t] = named(new QWidget(frame), indexed("fraTabTel", t));
        fraTabTel[t]->setGeometry(10, top + 50, 360, 82);
        fraTabTel[t]->setAutoFillBackground(true);
    }
    // kind is the index into optKind and the number given to the panel, tab selects the parent
    // page, and y is the position within that page.
    const struct {
        int kind, tab, y;
        const char* text;
    } kinds[] = {{1, 0, 8, "話中の場合の転送先なし"},
                 {0, 0, 34, "話中の場合の転送先あり"},
                 {2, 1, 4, "コールリレー（アナログ）を利用する"},
                 {3, 1, 28, "ツインライン（ISDN）を利用する"},
                 {4, 1, 52, "転送回線を利用する"},
                 {21, 2, 8, "切断"}};
    for (const auto& k : kinds) {
        if (!fraTabTel[k.tab])
            continue;
        optKind[k.kind] = named(new QRadioButton(QString::fromUtf8(k.text), fraTabTel[k.tab]), indexed("optKind", k.kind));
        optKind[k.kind]->setGeometry(10, k.y, 260, 22);
        // The panel decides which option is checked. With auto-exclusion on, Qt would refuse to
        // uncheck the last checked button of a page, so show could not clear a page when the kind
        // belongs to another tab.
        optKind[k.kind]->setAutoExclusive(false);
    }
    if (fStep) {
        for (int i = 0; i < 2; ++i) {
            cmdShowTel[i] = named(new QPushButton(QStringLiteral("参照"), fraTabTel[i]), indexed("cmdShowTel", i));
            cmdShowTel[i]->setGeometry(280, 6, 70, 28);
            cmdShowTel[i]->setToolTip(QStringLiteral("転送先一覧を表示します。"));
        }
    }

    // The box number ties a name field, a number field and their labels together, and it is also
    // the index the panel uses for comment and tel.
    auto boxes = [this](QWidget* parent, int box, int y, int width) {
        label(parent, indexed("lblTransName", box), QStringLiteral("転送先名"), 10, y, 80);
        txtComment[box] = named(new QLineEdit(parent), indexed("txtComment", box));
        txtComment[box]->setGeometry(90, y - 2, width, 24);
        txtComment[box]->setToolTip(QStringLiteral("転送先名を入力してください。"));
        label(parent, indexed("lblTrans", box), QStringLiteral("電話番号"), 10, y + 28, 80);
        txtTel[box] = named(new QLineEdit(parent), indexed("txtTel", box));
        txtTel[box]->setGeometry(90, y + 26, width, 24);
        txtTel[box]->setMaxLength(dest::numberLimitChars(box));
        txtTel[box]->setToolTip(QStringLiteral("転送先の電話番号を入力してください。"));
    };
    // The three entry frames lie on the same rectangle, and show makes at most one of them
    // visible. Boxes 0 and 1 share the first frame, with box 1 in the nested busy group.
    const int ft = top + 136;
    fraTelInBusy = named(new QGroupBox(QStringLiteral("内線"), frame), QStringLiteral("fraTelInBusy"));
    fraTelInBusy->setGeometry(10, ft, 360, 150);
    boxes(fraTelInBusy, 0, 22, 130);
    fraTel2 = named(new QGroupBox(QStringLiteral("話中時の転送先"), fraTelInBusy), QStringLiteral("fraTel2"));
    fraTel2->setGeometry(6, 74, 348, 72);
    boxes(fraTel2, 1, 20, 130);
    fraTelInternal = named(new QGroupBox(QStringLiteral("内線"), frame), QStringLiteral("fraTelInternal"));
    fraTelInternal->setGeometry(fraTelInBusy->geometry());
    boxes(fraTelInternal, 2, 22, 220);
    fraTelExternal = named(new QGroupBox(QStringLiteral("外線"), frame), QStringLiteral("fraTelExternal"));
    fraTelExternal->setGeometry(fraTelInBusy->geometry());
    boxes(fraTelExternal, 3, 22, 220);
    lblHintInternal = label(frame, QStringLiteral("lblHint_3"), sHint, 12, ft + 152, 356);
    lblHintExternal = label(frame, QStringLiteral("lblHint_1"), sHint, 12, ft + 152, 356);
    // The hint starts at ft + 152 and is 22 high, so the block ends at ft + 174.
    return ft + 174;
}

// The lambdas keep a reference to panel, so it must live as long as ctx, whose destruction drops
// the connections. act is copied into them.
void EntryWidgets::connectTo(QWidget* ctx, gs::EntryPanel& panel,
                             const std::function<void(const std::function<void()>&)>& act)
{
    for (int k : gs::EntryPanel::kKinds)
        if (optKind[k])
            QObject::connect(optKind[k], &QRadioButton::clicked, ctx, [&panel, act, k] { act([&panel, k] { panel.optKindClick(k); }); });
    QObject::connect(tabTel, &QTabBar::tabBarClicked, ctx, [&panel, act](int t) {
        // tabBarClicked gives -1 for a click beside the tabs. It also reports a click on the
        // current tab, which currentChanged would not.
        if (t >= 0 && panel.tabEnabled(t))
            act([&panel, t] { panel.tabClick(t); });
    });
    for (int i = 0; i < 4; ++i) {
        QLineEdit* name = txtComment[i];
        QLineEdit* number = txtTel[i];
        QObject::connect(name, &QLineEdit::textEdited, ctx,
                         [&panel, name, i](const QString& s) { putFiltered(name, panel.nameChanged(i, s)); });
        QObject::connect(number, &QLineEdit::textEdited, ctx,
                         [&panel, number, i](const QString& s) { putFiltered(number, panel.numberChanged(i, s)); });
    }
}

void EntryWidgets::show(const gs::EntryPanel& panel, bool fEditable)
{
    for (int k : gs::EntryPanel::kKinds) {
        if (!optKind[k])
            continue;
        const QSignalBlocker b(optKind[k]);
        optKind[k]->setEnabled(fEditable && panel.allowed(k));
        optKind[k]->setChecked(panel.kindChecked(k));
    }
    {
        const QSignalBlocker b(tabTel);
        // Disabling or hiding the current tab makes the bar pick another one, so the current index
        // is set after both.
        for (int t = 0; t < tabTel->count(); ++t)
            tabTel->setTabEnabled(t, panel.tabEnabled(t));
        if (tabTel->count() > 2)
            tabTel->setTabVisible(2, panel.disconnectTabVisible());
        tabTel->setCurrentIndex(panel.currentTab());
        tabTel->setEnabled(fEditable);
    }
    for (int t = 0; t < 3; ++t)
        if (fraTabTel[t])
            fraTabTel[t]->setVisible(panel.currentTab() == t);
    using F = gs::EntryPanel::Frame;
    fraTelInBusy->setVisible(panel.frame() == F::InBusy);
    fraTelInternal->setVisible(panel.frame() == F::Internal);
    fraTelExternal->setVisible(panel.frame() == F::External);
    lblHintInternal->setVisible(panel.frame() == F::InBusy || panel.frame() == F::Internal);
    lblHintExternal->setVisible(panel.frame() == F::External);
    for (size_t i = 0; i < 4; ++i) {
        // Text is written only when it differs, because setText would throw the caret to the end
        // while the user is typing.
        if (txtComment[i]->text() != panel.comment[i])
            txtComment[i]->setText(panel.comment[i]);
        if (txtTel[i]->text() != panel.tel[i])
            txtTel[i]->setText(panel.tel[i]);
        txtComment[i]->setEnabled(fEditable);
        txtTel[i]->setEnabled(fEditable);
    }
}

} // namespace mk
