#pragma once
// The version window: versions of the program, the data file, the card
// reader/writer control, its driver and the reader's firmware.
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace mk {

class VersionSource;

// "ﾊﾞｰｼﾞｮﾝ 1.10.004" from major, minor and revision.
QString programVersionText(int major, int minor, int revision);

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);
    ~frmAbout() override;

    QLabel* imgIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblFileVer;
    QLabel* lblPLD_740;
    QLabel* lblActiveX;
    QLabel* lblPLD_CPU;
    QLabel* lblDriver;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

    void StartSysInfo();

private:
    std::unique_ptr<VersionSource> pldMKENL;
};

} // namespace mk
