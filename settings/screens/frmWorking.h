#pragma once
// The progress window the card screen shows while it works on a card. The
// card screen drives its controls directly; outside debug mode the window
// takes no input.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mk {

class frmWorking : public QWidget {
    Q_OBJECT
public:
    // Load: sized for the mode and centred on the card screen's inner area.
    explicit frmWorking(QWidget* cardScreen = nullptr, QWidget* parent = nullptr);
    ~frmWorking() override;

    QLabel* lblWorking;
    QProgressBar* pgbWorking;
    QLabel* lblCaution;
    QLabel* lblLength;
    QLabel* lblOffset;
    QLabel* lblValue;
    QLabel* lblMax;
    QPushButton* cmdCancel;

    // Places the window in the middle of the given screen's inner area.
    void centreOn(QWidget* cardScreen);
    // The MDI window holding this one, or itself.
    QWidget* frameWindow();
    // Unload: normal pointer back, pending events run.
    void unload();

    // The stop question of the cancel button.
    void cmdCancel_Click();

protected:
    void keyPressEvent(QKeyEvent* ev) override;
};

// The progress window while one is shown (the frame refuses to close then).
frmWorking* activeWorkingWindow();

} // namespace mk
