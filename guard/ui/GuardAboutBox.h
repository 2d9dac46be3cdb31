#pragma once
// The guard's About box: its name, version and why it is running.
#include <QDialog>

namespace mk {

class GuardAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit GuardAboutBox(QWidget* parent = nullptr);
};

} // namespace mk
