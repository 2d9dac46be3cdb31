#pragma once
// The control's face, shown by the host in debug mode only: its icon, a
// mode mark lit blue on each progress tick, a status mark lit red on each
// card poll, and the figures of mode, status and progress.
#include <QWidget>

namespace mk {

class Pld_MkEnl;

class PldIndicator : public QWidget {
    Q_OBJECT
public:
    explicit PldIndicator(Pld_MkEnl* control, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {112, 42}; }
    bool modeMarkLit() const { return modeLit_; }
    bool statusMarkLit() const { return statusLit_; }
    // The three text lines as painted.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void light(bool& mark, bool lit);

    Pld_MkEnl* control_;
    bool modeLit_ = false;
    bool statusLit_ = false;
};

} // namespace mk
