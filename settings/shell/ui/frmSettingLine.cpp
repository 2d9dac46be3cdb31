// The line-data operations of the settings editor: the five buttons of the
// line tab, the factory reset of every tab and the initial values of a line
// kind. The work is LineSettings'; this file asks, shows and rereads.
#include "shell/ui/frmSetting.h"

#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "shell/LineSettings.h"
#include "store/MsgBox.h"
#include "store/PlainBox.h"
#include "store/ProjectFile.h"
#include "store/UiPort.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

namespace mk {

void frmSetting::chkAction_Click() { fraLine->setVisible(chkAction->isChecked() && chkAction->isVisible()); }

void frmSetting::saveBeforeLineOp()
{
    // Unsaved edits of every tab go into the database before an operation
    // rereads the grids from it, so that none are lost.
    if (changeMarked()) {
        psbSetAllSettingData();
        setChangeMark(false);
    }
}

void frmSetting::endingA()
{
    setCol(1);
    if (m_row == 1)
        lblRow_Change();
    else
        setRowCaption(1);
}

void frmSetting::endingB()
{
    if (m_firstRow != m_row)
        setRowCaption(m_firstRow);
    else
        lblRow_Change();
}

void frmSetting::afterLineOp(const LineOpResult& r, bool fEndingA)
{
    if (r.status == LineOpStatus::Failed) {
        gfniMsgBox(msgno::Failure, {}, Failure{r.code, r.detail});
        gsbErrorMsg({}, false, Failure{r.code, r.detail});
    }
    sbReadSettingData();
    if (fEndingA)
        endingA();
    else
        endingB();
}

void frmSetting::cmdReadCard_Click()
{
    saveBeforeLineOp();
    // The card screen reads the card into the working database and comes
    // back through msbBackForm, which rereads the grids.
    openScreen(QStringLiteral("frmCard"), this, {18});
}

void frmSetting::cmdReadFile_Click()
{
    if (gfniMsgBox(msgno::ReadLineFromFile) != vbYes)
        return;
    FileDialogRequest req;
    req.caption = QStringLiteral("開く");
    req.directory = gsAppPath;
    req.filter = kProjectFilter;
    const QString chosen = ui().openFileName(req);
    if (chosen.isEmpty())
        return;
    psbSetSettingEnabled(false);
    saveBeforeLineOp();
    const LineOpResult r = readLineFromFile(QFileInfo(chosen).absoluteFilePath());
    switch (r.status) {
    case LineOpStatus::Refused:
        if (gfDebug && !r.detail.isEmpty())
            ui().messageBox(plainBox(QStringLiteral("ファイルオープンエラー！\n") + r.detail, MsgIcon::Critical));
        gfniMsgBox(msgno::UnknownFileFormat, QStringLiteral("(%1)").arg(r.code));
        break;
    case LineOpStatus::Failed:
        ui().messageBox(plainBox(QStringLiteral("ファイルの読み込み中にエラーが発生しました。(%1)").arg(r.code), MsgIcon::Critical));
        gsbErrorMsg({}, false, Failure{r.code, r.detail});
        sbReadSettingData();
        lblRow_Change();
        break;
    case LineOpStatus::Done:
        setChangeMark(false);
        sbReadSettingData();
        endingA();
        break;
    }
    psbSetSettingEnabled(true);
}

void frmSetting::cmdReadMaster_Click()
{
    if (gfniMsgBox(msgno::ReplaceByDefaults, QStringLiteral("回線設定")) != vbYes)
        return;
    psbSetSettingEnabled(false);
    saveBeforeLineOp();
    afterLineOp(readLineDefaults(), true);
    psbSetSettingEnabled(true);
}

void frmSetting::cmdReset_Click(int)
{
    if (gfniMsgBox(msgno::ResetToFactory) != vbYes)
        return;
    psbSetSettingEnabled(false);
    saveBeforeLineOp();
    const int tab = selectedTab();
    const LineOpResult r = tab >= 0 ? resetToFactory(settingTab(tab).setType) : LineOpResult{};
    if (tab == 0)
        setCol(1);
    afterLineOp(r, false);
    psbSetSettingEnabled(true);
}

void frmSetting::cmdSaveMaster_Click()
{
    if (gfniMsgBox(msgno::SaveAsDefaults, QStringLiteral("回線設定")) != vbYes)
        return;
    psbSetSettingEnabled(false);
    psbSetAllSettingData();
    setChangeMark(false);
    const LineOpResult r = saveLineDefaults();
    if (!r.ok()) {
        gfniMsgBox(msgno::Failure, {}, Failure{r.code, r.detail});
        gsbErrorMsg({}, false, Failure{r.code, r.detail});
    }
    psbSetSettingEnabled(true);
}

void frmSetting::setLineDefault(const SetData& rec)
{
    psbSetSettingEnabled(false);
    afterLineOp(psbSetLineDefault(rec), false);
    psbSetSettingEnabled(true);
}

} // namespace mk
