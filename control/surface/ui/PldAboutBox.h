#pragma once
// The control's About box: its own name and version and the reader backend.
#include <QDialog>

namespace mk {

class Pld_MkEnl;

class PldAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit PldAboutBox(Pld_MkEnl& control, QWidget* parent = nullptr);
};

} // namespace mk
