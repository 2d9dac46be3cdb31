/*
 * Builds the modal version window and supplies the texts it shows. The constructor creates the
 * widgets, reads three texts from a VersionSource while it makes their labels, and then lays
 * everything out. The source comes from a replaceable factory, with a placeholder that answers in
 * dashes, so the labels can be filled whether or not a control is present. OK closes the dialog;
 * the second button, visible in debug mode, puts system details in a message box.
 */
#include "shell/ui/frmAbout.h"

#include "store/Caption.h"
#include "shell/ui/ControlVersions.h"
#include "store/Globals.h"
#include "store/ProgramState.h"
#include "store/UiPort.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#ifndef MK_VERSION_MAJOR
// Only the major number is tested above, so a build that defines it must define all three. Without
// them the window shows 0.00.000.
#define MK_VERSION_MAJOR 0
#define MK_VERSION_MINOR 0
#define MK_VERSION_PATCH 0
#endif

namespace mk {
namespace {

// Until the control is built in: nothing answers.
class NoControl : public VersionSource {
public:
    void setEnabled(bool) override {}
    void setDozeward(bool) override {}
    QString MyVersion() override { return QStringLiteral("—"); }
    QString PldCpuVersion() override { return QStringLiteral("-.--"); }
    QString DriverVersion() override { return QStringLiteral("—"); }
};

ProgramState<VersionSourceFactory> g_factory;
VersionSourceFactory& factory() { return *g_factory; }

} // namespace

// Takes effect for sources created afterwards; a window already built keeps the source it has.
void setVersionSourceFactory(VersionSourceFactory f) { factory() = std::move(f); }

// Does not return null: an unset factory and a factory that yields nothing both fall through to
// NoControl. The constructor relies on this and uses the result unchecked.
std::unique_ptr<VersionSource> createVersionSource()
{
    if (factory())
        if (auto s = factory()())
            return s;
    return std::make_unique<NoControl>();
}

// Pads the minor number to two digits and the revision to three, so 2, 5, 17 gives 2.05.017. The
// widths are minimums: a longer number is shown whole.
QString programVersionText(int major, int minor, int revision)
{
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ %1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 3, 10, QLatin1Char('0'));
}

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setPixmap((owner ? owner->window()->windowIcon() : QApplication::windowIcon()).pixmap(32, 32));

    lblTitle = new QLabel(kAppTitle, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    // Scaled from the label's own size so that the title follows the application font: 9 pt
    // becomes 12.6 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    lblTitle->setFont(bold);

    lblVersion = new QLabel(programVersionText(MK_VERSION_MAJOR, MK_VERSION_MINOR, MK_VERSION_PATCH), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblFileVer = new QLabel(QStringLiteral("ﾌｧｲﾙ 099"), this);
    lblFileVer->setObjectName(QStringLiteral("lblFileVer"));

    // The control instance only reads the three version texts.
    pldMKENL = createVersionSource();
    pldMKENL->setDozeward(false);
    pldMKENL->setEnabled(false);

    lblPLD_740 = new QLabel(QStringLiteral("PLD-740"), this);
    lblPLD_740->setObjectName(QStringLiteral("lblPLD_740"));
    lblActiveX = new QLabel(QStringLiteral("Control Ver.") + pldMKENL->MyVersion(), this);
    lblActiveX->setObjectName(QStringLiteral("lblActiveX"));
    lblPLD_CPU = new QLabel(QStringLiteral("CPU Ver.") + pldMKENL->PldCpuVersion(), this);
    lblPLD_CPU->setObjectName(QStringLiteral("lblPLD_CPU"));
    lblDriver = new QLabel(QStringLiteral("Driver Ver.") + pldMKENL->DriverVersion(), this);
    lblDriver->setObjectName(QStringLiteral("lblDriver"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setToolTip(QStringLiteral("メニュー画面に戻ります。"));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QStringLiteral("ｼｽﾃﾑ情報(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Read once, when the window is built. While hidden, the button takes no room in the layout.
    cmdSysInfo->setVisible(gfDebug);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* head = new QHBoxLayout;
    head->addWidget(imgIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblFileVer);
    head->addLayout(texts, 1);
    auto* versions = new QHBoxLayout;
    for (QLabel* l : {lblPLD_740, lblActiveX, lblPLD_CPU, lblDriver})
        versions->addWidget(l);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(cmdOK);
    auto* col = new QVBoxLayout(this);
    col->addLayout(head);
    col->addSpacing(8);
    col->addLayout(versions);
    col->addSpacing(8);
    col->addLayout(buttons);

    setWindowTitle(gfnsScreenCaption(QStringLiteral("16"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Defined here because the header only forward-declares VersionSource, and unique_ptr needs the
// complete type to delete it.
frmAbout::~frmAbout() = default;

// The values go in with a single arg call, so a percent sign inside a system name is not taken for
// a placeholder. qVersion gives the Qt library in use at run time, not the one compiled against.
void frmAbout::StartSysInfo()
{
    // The system's own description stands in for the system information program.
    const QString text = QStringLiteral("%1\n%2 %3\nQt %4")
                             .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                  QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()));
    MsgBoxRequest box;
    box.caption = kAppTitle;
    box.text = text.trimmed().isEmpty() ? QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません") : text;
    box.icon = MsgIcon::Information;
    ui().messageBox(box);
}

} // namespace mk
