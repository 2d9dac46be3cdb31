#pragma once
// The destination entry widgets both editors show (kind tabs and options,
// the three entry frames with their name and number boxes, the pause hint),
// built and kept in step with an EntryPanel.
#include "editors/EntryPanel.h"

#include <QString>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;

namespace mk {

struct EntryWidgets {
    QTabBar* tabTel = nullptr;
    std::array<QWidget*, 3> fraTabTel{};
    std::array<QRadioButton*, 22> optKind{};  // 0-4, 21
    QGroupBox* fraTelInBusy = nullptr;
    QGroupBox* fraTel2 = nullptr;
    QGroupBox* fraTelInternal = nullptr;
    QGroupBox* fraTelExternal = nullptr;
    std::array<QLineEdit*, 4> txtComment{};
    std::array<QLineEdit*, 4> txtTel{};
    std::array<QPushButton*, 2> cmdShowTel{};
    QLabel* lblHintInternal = nullptr;  // under the extension boxes
    QLabel* lblHintExternal = nullptr;  // under the outside-line boxes

    // Builds the widgets into frame from y = top; fStep adds the disconnect
    // tab and the 参照 buttons of the group editor. Returns the bottom.
    int build(QWidget* frame, int top, bool fStep, const QString& sHint);
    // Forwards clicks and typing to the panel; act wraps each user action
    // (it runs it and shows the result).
    void connectTo(QWidget* ctx, gs::EntryPanel& panel, const std::function<void(const std::function<void()>&)>& act);
    // Shows the panel's kind, tab, frames and boxes; fEditable false
    // disables every option, box and the tab strip.
    void show(const gs::EntryPanel& panel, bool fEditable = true);
};

// Keeps the caret where it was when a filter rewrote the box's text.
void putFiltered(QLineEdit* box, const QString& kept);

} // namespace mk
