/*
 * Greets the user with a modal dialog that leads to the line settings, either by opening their
 * screen or by reading them from a card. The constructor builds everything and enables each button
 * only if its screen is available. Both buttons end in cmdOperation_Click, which hides the dialog
 * and the main menu, opens the chosen screen and closes the dialog as accepted.
 */
#include "shell/ui/frmWelcome.h"

#include "store/Caption.h"
#include "screens/FormBase.h"
#include "screens/HtmlHelp.h"
#include "store/UiPort.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mk {
namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Sets the colour by a sheet on the label itself, so it holds whatever the palette says.
QLabel* redHint(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = label(parent, name, text);
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

} // namespace

frmWelcome::frmWelcome(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmWelcome"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblSoftName_0 = label(this, "lblSoftName_0", QStringLiteral("MK-586ENL"));
    QFont big = lblSoftName_0->font();
    // The size is fractional, so the floating-point setter is needed; setPointSize takes whole
    // points only.
    big.setPointSizeF(32.25);
    big.setBold(true);
    lblSoftName_0->setFont(big);
    lblSoftName_2 = label(this, "lblSoftName_2", QStringLiteral("データ入力ソフト"));
    QFont mid = lblSoftName_2->font();
    mid.setPointSizeF(15.75);
    mid.setBold(true);
    lblSoftName_2->setFont(mid);

    Label1 = label(this, "Label1",
                   QStringLiteral("このたびは「音声応答転送装置　ＭＫ－５８６ＥＮＬ」をお買い上げいただき、誠にありがとうございます。\n"
                                  "本ソフトウェアは「ＭＫ－５８６ＥＮＬ」の各種設定、年間タイマーのスケジュール作成などおこなうものです。\n"
                                  "はじめに回線設定を行う必要があります。下のボタンから行ってください。"));
    Label1->setWordWrap(true);

    fraOperation = new QGroupBox(QStringLiteral("回線設定"), this);
    fraOperation->setObjectName(QStringLiteral("fraOperation"));
    cmdOperation_0 = new QPushButton(QStringLiteral("回線設定画面を開く"), fraOperation);
    cmdOperation_0->setObjectName(QStringLiteral("cmdOperation_0"));
    cmdOperation_1 = new QPushButton(QStringLiteral("カードから回線設定を読み込む"), fraOperation);
    cmdOperation_1->setObjectName(QStringLiteral("cmdOperation_1"));
    lblHint_0 = redHint(fraOperation, "lblHint_0", QStringLiteral("※これから本装置の回線設定を行う場合"));
    lblHint_1 = redHint(fraOperation, "lblHint_1", QStringLiteral("※回線設定を既にカードに登録している場合"));
    auto* grid = new QGridLayout(fraOperation);
    grid->addWidget(cmdOperation_0, 0, 0);
    grid->addWidget(lblHint_0, 0, 1);
    grid->addWidget(cmdOperation_1, 1, 0);
    grid->addWidget(lblHint_1, 1, 1);
    // Spare width goes to the hints, and the buttons keep their natural size.
    grid->setColumnStretch(1, 1);
    // The screens they open come with their own issues; until then the
    // buttons stay disabled rather than pretend.
    cmdOperation_0->setEnabled(hasScreen(QStringLiteral("frmSetting")));
    cmdOperation_1->setEnabled(hasScreen(QStringLiteral("frmCard")));
    connect(cmdOperation_0, &QPushButton::clicked, this, [this] { cmdOperation_Click(0); });
    connect(cmdOperation_1, &QPushButton::clicked, this, [this] { cmdOperation_Click(1); });

    lblHint_2 = redHint(this, "lblHint_2",
                        QStringLiteral("※このウィンドウはソフトウェアを最初に起動した時にのみ表示されます。\n"
                                       "    次回の起動からは「設定」メニューから設定を行ってください。"));
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    helpOnF1(this);
    cmdHelp->setToolTip(QStringLiteral("この画面に関する説明を表示します。"));
    // Captures the owner, not the dialog, so the owner must still exist when help is asked for.
    connect(cmdHelp, &QPushButton::clicked, this, [owner] { gsbShowHelp(owner, helptopic::Welcome); });

    auto* title = new QHBoxLayout;
    title->addWidget(lblSoftName_0);
    title->addWidget(lblSoftName_2, 0, Qt::AlignBottom);
    title->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblHint_2, 1);
    bottom->addWidget(cmdHelp, 0, Qt::AlignBottom);
    auto* col = new QVBoxLayout(this);
    col->addLayout(title);
    col->addWidget(Label1);
    col->addWidget(fraOperation);
    col->addLayout(bottom);

    setWindowTitle(gfnsScreenCaption(QStringLiteral("3"), QStringLiteral("ようこそ")));
    // Comes last because the height is taken from the finished layout; the width is fixed at 640.
    resize(640, sizeHint().height());
}

// The beep belongs to the first showing. A dialog can be shown again after hide(), and m_loaded
// keeps that silent.
void frmWelcome::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    if (!m_loaded) {
        m_loaded = true;
        ui().beep();
    }
}

// Index 0 opens the settings and any other value the card screen. Both windows are hidden before
// the new screen opens, so it does not appear behind them.
void frmWelcome::cmdOperation_Click(int Index)
{
    hide();
    // There may be no main menu, in which case only the dialog is hidden.
    if (FormBase* menu = mainMenu())
        menu->frameWindow()->hide();
    if (Index == 0)
        openScreen(QStringLiteral("frmSetting"), this, {1, 0});
    else
        openScreen(QStringLiteral("frmCard"), this, {18});
    // Follows openScreen, which is handed this dialog as the calling window; accept() then ends
    // the dialog with the Accepted result.
    accept();
}

} // namespace mk
