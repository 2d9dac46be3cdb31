#include "shell/StartUp.h"

#include "store/Background.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/DebugLog.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/Options.h"
#include "store/ProgramState.h"
#include "store/ReadyCopy.h"
#include "store/UiPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace mk {
namespace {

// Tests replace the free-space probe; none is the file system's own.
ProgramState<std::function<double(const QString&)>> g_freeSpace;

const QString kMaster = QStringLiteral("Master.dat");
const QString kCardInitial = QStringLiteral("CardInitial.dat");
const QString kSoftName = QStringLiteral("MK-586ENLﾃﾞｰﾀ入力ｿﾌﾄ");
const QString kFileVersion = QStringLiteral("099");

// Read as updatable record sets at start, in this order.
const char* const kCheckedTables[] = {"tblTelePhone", "tblDayPattern", "tblDayStep", "tblGroupStep", "tblGroup",
                                      "tblYear",      "tblBase",       "tblSyukujitu", "tblSetting"};

// Inside the data folder only: an empty or relative folder deletes nothing.
bool dataFolderUsable()
{
    return !gsAppPath.isEmpty() && QDir::isAbsolutePath(gsAppPath) && gsAppPath.endsWith(QLatin1Char('/'));
}

} // namespace

Switches parseSwitches(const QString& sCommandLine, const QString& sDebugSwitch)
{
    Switches s;
    s.debug = !sDebugSwitch.isEmpty() && sCommandLine.contains(sDebugSwitch, Qt::CaseSensitive);
    s.number = sCommandLine.contains(QStringLiteral("/NUMBER"), Qt::CaseInsensitive);
    s.welcome = sCommandLine.contains(QStringLiteral("/WELCOME"), Qt::CaseInsensitive);
    return s;
}

QString readDebugSwitch(const QString& sMasterPath)
{
    if (!QFileInfo(sMasterPath).isFile())
        return kDefaultDebugSwitch;
    try {
        sql::Database db;
        db.open(sMasterPath, sql::Database::Mode::ReadOnly);
        if (const std::optional<QString> v = opt::value(db, opt::kDebugSwitch))
            return v->trimmed();
    } catch (const sql::Error&) {
        // The start-up checks report a broken Master.dat.
    }
    return kDefaultDebugSwitch;
}

StartReads readAtStart(const QString& sAppPath)
{
    const QString master = sAppPath + kMaster;
    StartReads r;
    r.debugSwitch = readDebugSwitch(master);
    r.check = runStartChecks(sAppPath);
    try {
        r.menu = readMenuTexts(master);
    } catch (const sql::Error&) {
        // The menu reads them again and reports the error.
    }
    return r;
}

void setFreeSpaceProbe(std::function<double(const QString&)> probe) { *g_freeSpace = std::move(probe); }

QString startCheckMessage(StartCheck group)
{
    const QString file = QStringLiteral("このアプリケーションで使用しているファイル(") + kMaster;
    const QString again = QStringLiteral("\n再インストールしてください。");
    switch (group) {
    case kStartFileMissing: return QStringLiteral("このアプリケーションで使用しているファイルが見つかりません。") + again;
    case kStartLowSpace:
        return QStringLiteral("このアプリケーションがあるドライブの空容量が少ない為、このアプリケーションで使用する容量が確保できません。"
                              "\nドライブの空容量を増やしてください。");
    case kStartMasterDamaged: return file + QStringLiteral(")が壊れている可能性があります") + again;
    case kStartWrongSoftware: return file + QStringLiteral(")の内容が違います。") + again;
    case kStartWrongVersion: return file + QStringLiteral(")のバージョンが違います。") + again;
    case kStartTableMissing: return file + QStringLiteral(")が壊れている可能性があります。") + again;
    default: return {};
    }
}

StartCheckResult runStartChecks(const QString& sAppPath)
{
    StartCheckResult r;
    auto fail = [&r](StartCheck group, const QString& detail, bool dbError = false) {
        r.group = group;
        r.detail = detail;
        r.databaseError = dbError;
        return r;
    };
    for (const QString& name : {kMaster, kCardInitial})
        if (!gfnfFileExists(sAppPath + name))
            return fail(kStartFileMissing, QStringLiteral("’") + name + QStringLiteral("’ファイルがない"));

    const std::function<double(const QString&)>& probe = *g_freeSpace;
    const double free = probe ? probe(sAppPath) : gfndGetDriveFreeSpace(sAppPath);
    const double mb = free / 1048576.0;
    if (!(mb > 5.0))
        return fail(kStartLowSpace, QStringLiteral("空き容量が少ない ") + QString::number(mb, 'g', 15) + QStringLiteral(" Mbyte"));

    // Its own connection, closed on every way out: of the globals the checks
    // read only the free-space probe, set before a start, so that a start can
    // run them away from the display's thread.
    sql::Database db;
    auto databaseFail = [&](StartCheck group, const QString& detail, const sql::Error& e) {
        r.failure = {e.code(), e.message()};
        return fail(group, detail, true);
    };
    try {
        db.open(sAppPath + kMaster, sql::Database::Mode::ReadWrite);
        db.prepare(QStringLiteral("SELECT * FROM tblOption")).step();
        // Damage deeper than the first rows would otherwise surface later,
        // in the middle of a screen, as a fatal report.
        sql::Statement qc = db.prepare(QStringLiteral("PRAGMA quick_check"));
        const QString verdict = qc.step() ? qc.columnText(0) : QString();
        if (verdict != QLatin1String("ok"))
            return fail(kStartMasterDamaged, kMaster + QStringLiteral("の整合性エラー ") + verdict);
    } catch (const sql::Error& e) {
        return databaseFail(kStartMasterDamaged, {}, e);
    }

    try {
        const std::optional<QString> name = opt::value(db, opt::kSoftName);
        if (!name)
            return fail(kStartWrongSoftware, kMaster + QStringLiteral("のソフト名の項目がない"));
        if (*name != kSoftName)
            return fail(kStartWrongSoftware, kMaster + QStringLiteral("のソフト名エラー ") + *name);
        const std::optional<QString> version = opt::value(db, opt::kVersion);
        if (!version)
            return fail(kStartWrongVersion, kMaster + QStringLiteral("のファイルバージョンの項目がない"));
        if (*version != kFileVersion)
            return fail(kStartWrongVersion, kMaster + QStringLiteral("のファイルバージョンエラー ") + *version);
    } catch (const sql::Error& e) {
        return databaseFail(kStartMasterDamaged, {}, e);
    }

    for (const char* table : kCheckedTables) {
        const QString t = QLatin1String(table);
        try {
            db.prepare(QStringLiteral("SELECT * FROM ") + sql::checkedName(t)).step();
        } catch (const sql::Error& e) {
            return databaseFail(kStartTableMissing, t + QStringLiteral("エラー"), e);
        }
    }
    return r;
}

namespace {

// Shows what the checks found: the debug detail, the database error, then
// the user message.
void showStartCheck(const StartCheckResult& r)
{
    if (gfDebug && !r.detail.isEmpty())
        gsbErrorMsg(QStringLiteral("エラー！\t") + r.detail, false);
    if (r.databaseError)
        gsbErrorMsg(QString(), false, r.failure);
    MsgBoxRequest box;
    box.text = startCheckMessage(r.group);
    box.caption = kAppTitle;
    box.icon = MsgIcon::Exclamation;
    ui().messageBox(box);
}

// A reinstall leaves the data folder's own Master.dat as it is; only the
// installed template can replace it. The old file stays beside it.
bool offerMasterTemplate(const QString& sTemplate)
{
    const QString master = gsAppPath + kMaster;
    const QFileInfo tpl(sTemplate);
    if (!tpl.isFile() || tpl.canonicalFilePath() == QFileInfo(master).canonicalFilePath())
        return false;
    const QString kept = kMaster + Clock::now().toString(QStringLiteral(".'damaged'-yyyyMMdd-HHmmss"));
    MsgBoxRequest box;
    box.text = QStringLiteral("'") + master + QStringLiteral("'\nをインストール時のファイルに置き換えますか？\n今のファイルは「")
               + kept + QStringLiteral("」として同じフォルダに残します。");
    box.caption = kAppTitle;
    box.icon = MsgIcon::Question;
    box.buttons = MsgButtons::YesNo;
    box.defaultButton = vbNo;
    if (ui().messageBox(box) != vbYes)
        return false;
    gsbCloseDataBase(gdbData);
    const QString copy = master + QStringLiteral(".copy");
    QFile::remove(copy);
    bool ok = QFile::copy(sTemplate, copy);
    if (ok) {
        QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
        ok = removeDatabaseFile(gsAppPath + kept) && QFile::rename(master, gsAppPath + kept);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(master + QLatin1String(suffix));
        ok = ok && QFile::rename(copy, master);
    }
    if (!ok) {
        QFile::remove(copy);
        MsgBoxRequest fail;
        fail.text = QStringLiteral("'") + master + QStringLiteral("'\nを置き換えられませんでした。");
        fail.caption = kAppTitle;
        fail.icon = MsgIcon::Critical;
        ui().messageBox(fail);
    }
    return ok;
}

} // namespace

namespace {

// Master.dat as the start found it: the database's change counter and the
// file's size, so that the end rewrites it only when this run changed it.
ProgramState<std::optional<QByteArray>> g_masterAtStart;

QByteArray masterStamp()
{
    QFile f(gsAppPath + kMaster);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(100).mid(24, 4) + QByteArray::number(f.size());
}

} // namespace

bool psbStartCheck(const QString& sTemplate, const std::optional<StartCheckResult>& first)
{
    g_masterAtStart->reset();
    StartCheckResult r = first ? *first : runStartChecks(gsAppPath);
    if (r.group == kStartPassed) {
        *g_masterAtStart = masterStamp();
        return true;
    }
    showStartCheck(r);
    // A damaged or outdated Master.dat (not a missing file or a full disk).
    if (r.group < kStartMasterDamaged || !offerMasterTemplate(sTemplate))
        return false;
    r = runStartChecks(gsAppPath);
    if (r.group == kStartPassed) {
        *g_masterAtStart = masterStamp();
        return true;
    }
    showStartCheck(r);
    return false;
}

bool psbShowWelcome(bool fWelcomeSwitch)
{
    sql::Database db;
    gsbOpenDataBase(db, gsAppPath + kMaster);
    QString v;
    {
        sql::Transaction tx(db);
        if (const std::optional<QString> stored = opt::value(db, opt::kInitialMode)) {
            v = *stored;
        } else {
            db.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, ?2)"),
                    opt::kInitialMode, QStringLiteral("0"));
            v = QStringLiteral("0");
        }
        auto store = [&db](const QString& value) {
            db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2"), value,
                    opt::kInitialMode);
        };
        if (v != QLatin1String("0")) {
            // A marker file named after the frame asks for the window again.
            if (QFileInfo::exists(gsAppPath + QStringLiteral("frmMain")))
                store(QStringLiteral("0"));
        } else if (!gfDebug) {
            store(QStringLiteral("1"));  // shown once
        }
        tx.commit();
    }
    gsbCloseDataBase(db);
    if (fWelcomeSwitch)
        v = QStringLiteral("0");
    return v == QLatin1String("0") && !gfDebug;
}

const QStringList& scratchFileNames()
{
    // Not the ready copy of a new set itself: the next start takes it up.
    static const QStringList names = {QStringLiteral("TempDB.dat"), QStringLiteral("Temp.dat"),
                                      QStringLiteral("WriteCard.dat"), QStringLiteral("ReadCard.dat"),
                                      kReadyDbTempName};
    return names;
}

void exitCleanUp(bool fWorkingDb)
{
    // A deletion or a sync still running beside is finished, never cut off.
    waitForBackgroundWork();
    if (!dataFolderUsable())
        return;
    gsbCloseDataBase(gdbData);
    if (gfnfFileExists(gsAppPath + kMaster) && (!*g_masterAtStart || masterStamp() != **g_masterAtStart))
        gsbCompactDataBase(gsAppPath + kMaster);
    if (fWorkingDb)
        gsbKillFile(gsAppPath + kWorkingDbName);
    for (const QString& name : scratchFileNames())
        gsbKillFile(gsAppPath + name);
    const QString copyTemp = gsAppPath + kCardCopyTemp;
    // A link in its place is removed itself, never what it points to.
    if (QFileInfo(copyTemp).isSymLink())
        QFile::remove(copyTemp);
    else
        gsbKillFolder(copyTemp);
}

void frameUnload(bool fWorkingDb)
{
    gsbCloseDataBase(gdbData);
    if (fWorkingDb && dataFolderUsable())
        gsbKillFile(gsAppPath + kWorkingDbName);
}

} // namespace mk
