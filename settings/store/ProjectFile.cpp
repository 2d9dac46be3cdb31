/*
 * Keeps the open settings set in a working database and moves it to and from project files, which
 * are a fixed-size header followed by a database image. Opening strips the header into a temp
 * file, has the database checked and installed, and lets msbSetFileName take it up. Saving
 * compacts the working database, builds a complete image beside the target and renames it into
 * place. gdbData is open only for short stretches, because the file beneath it is replaced or read
 * directly. gfDataChange decides whether the change question is asked.
 */
#include "store/ProjectFile.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/FileHelpers.h"
#include "store/FileSync.h"
#include "store/Globals.h"
#include "store/Options.h"
#include "store/PlainBox.h"
#include "store/ProgramState.h"
#include "store/ProjectHeader.h"
#include "store/SettingData.h"
#include "store/ShiftJis.h"
#include "store/UiPort.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mk {
namespace {

// Tests cut a save short here; the program never sets it.
ProgramState<std::function<bool(const QString&)>> g_saveInterruption;

// The two parts are joined as they are, so the separator has to be in one of them.
QString workPath() { return gsAppPath + kWorkDbName; }

Failure failureOf(const sql::Error& e) { return Failure{e.code(), e.message()}; }

void showCritical(const QString& text) { ui().messageBox(plainBox(text, MsgIcon::Critical)); }

bool syncFd(int fd) { return syncToDisk(fd, SyncKind::Full) == 0; }

QString payloadText(PayloadCheck r)
{
    switch (r) {
    case PayloadCheck::NotDatabase: return QStringLiteral("データベースの形式を認識できません。");
    case PayloadCheck::Damaged: return QStringLiteral("データベースが壊れています。");
    case PayloadCheck::Unsafe: return QStringLiteral("データベースに実行される定義が含まれています。");
    case PayloadCheck::WrongTables: return QStringLiteral("データベースに必要なテーブルがありません。");
    case PayloadCheck::Failed: return QStringLiteral("データベースを更新できません。");
    case PayloadCheck::Ok: break;
    }
    return {};
}

// The hidden image a save builds beside its target.
const QString kSaveTempPrefix = QStringLiteral(".MK586ENL-");

// Images that a killed save left in folder: only our own name pattern, only
// plain files, and not one that another copy may be writing right now.
void removeSaveLeftovers(const QString& folder)
{
    // The six characters are what QTemporaryFile puts in place of XXXXXX in psbFileWrite; the
    // pattern and that template have to change together.
    static const QRegularExpression kLeftover(QStringLiteral("^\\.MK586ENL-[A-Za-z0-9]{6}\\.mkp$"));
    // At 12:05:00 an image last written at 12:03:30 is removed, while one of 12:04:20 stays for a
    // later save to clear.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The names begin with a dot, so the listing finds them only with QDir::Hidden.
    const QFileInfoList found = QDir(folder).entryInfoList({kSaveTempPrefix + QStringLiteral("*.") + kProjectExtension},
                                                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : found) {
        if (kLeftover.match(fi.fileName()).hasMatch() && !fi.isSymLink() && fi.isFile()
            && fi.lastModified().toUTC() < before)
            QFile::remove(fi.absoluteFilePath());
    }
}

// Asked before a file the chooser did not ask about is replaced.
bool confirmReplace(const QString& path)
{
    return ui().messageBox(plainBox(QStringLiteral("'") + path + QStringLiteral("'\nは既に存在します。\n上書きしますか？"),
                                    MsgIcon::Exclamation, MsgButtons::YesNo, vbNo))
           == vbYes;
}

} // namespace

Failure saveFailure(long number, const QString& target, int err)
{
    const QFileInfo fi(target);
    return Failure{number, QStringLiteral("'") + fi.fileName() + QStringLiteral("'\nを保存できません。\nフォルダ：")
                               + QDir::toNativeSeparators(fi.absolutePath()) + QStringLiteral("\n") + fileErrorCause(err)};
}

// Balances the menu's busy state around one command, also when a fatal
// report unwinds it; nested commands (Open inside the start) share it.
class ProjectFiles::Busy {
public:
    explicit Busy(ProjectFiles& p) : m_p(p)
    {
        // Only the outermost scope reports. When Open first saves the changed set, the depth runs
        // 1, 2, 1, 2, 1, 0, and onBusy is called once with true and once with false.
        if (m_p.m_busyDepth++ == 0 && m_p.onBusy)
            m_p.onBusy(true);
    }
    ~Busy()
    {
        // Destructors are noexcept by default, so an onBusy handler must not let an exception out
        // of this call.
        if (--m_p.m_busyDepth == 0 && m_p.onBusy)
            m_p.onBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ProjectFiles& m_p;
};

bool isPseudoFileName(const QString& sName)
{
    return sName == kNewFileName || sName == kRestoredFileName || sName == kCardFileName;
}

FileIdentity fileIdentity(const QString& sFileName)
{
    FileIdentity id;
    id.tag = sFileName;
    if (sFileName == kNewFileName) {
        id.caption = sFileName;
        id.date = kNoFileDate;
    } else if (sFileName == kRestoredFileName) {
        id.caption = sFileName;
        // A restored set has no project file, so its date is that of the working database.
        id.date = gfnsGetFileDate(workPath());
    } else {
        // The card name comes through here too: exists is false for it, so it keeps its name as
        // caption and gets an empty date, just like a path whose file has gone.
        const bool exists = !isPseudoFileName(sFileName) && gfnfFileExists(sFileName);
        id.caption = exists ? gfnsGetBaseName(sFileName) : sFileName;
        id.toolTip = sFileName;
        id.date = exists ? gfnsGetFileDate(sFileName) : QString();
    }
    id.frameCaption = id.caption + QStringLiteral(" - ") + kAppTitle;
    return id;
}

ProjectFiles& projectFiles()
{
    static ProjectFiles instance;
    return instance;
}

void ProjectFiles::setSaveInterruption(std::function<bool(const QString&)> hook)
{
    *g_saveInterruption = std::move(hook);
}

QString ProjectFiles::dialogFolder() const
{
    // The data folder is the program's own and hidden: never offered.
    if (!isPseudoFileName(m_identity.tag) && QFileInfo(m_identity.tag).isAbsolute())
        return gfnsGetParentFolder(m_identity.tag, true);
    return fileDialogFolder();
}

// Runs one File command with the menu busy and gdbData closed, since the body works on the
// database file itself. An sql::Error that escapes the body is reported here and counts as false;
// a Failure is dealt with earlier, in pfnfFileSave.
bool ProjectFiles::command(const std::function<bool()>& body)
{
    Busy scope(*this);
    gsbCloseDataBase(gdbData);
    try {
        return body();
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, failureOf(e));
    }
    return false;
}

// Opens the working database just long enough to load the settings globals and run onTakenUp, then
// closes it again. The database must already be in place: the callers create, install, check or
// save it first.
void ProjectFiles::msbSetFileName(const QString& sFileName, bool fromSource)
{
    m_identity = fileIdentity(sFileName);
    gsbOpenDataBase(gdbData, workPath());
    try {
        // For this connection only: the user's own changes later are synced.
        if (fromSource && gdbData.isOpen())
            gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Line kinds and answer modes may differ from the set before.
        gsbGetSettingData();
        if (onTakenUp)
            onTakenUp(m_identity);
    } catch (const sql::Error& e) {
        // A fatal report can unwind from here, so the connection is closed before it.
        gsbCloseDataBase(gdbData);
        gsbErrorMsg({}, true, failureOf(e));
        return;
    }
    gsbCloseDataBase(gdbData);
}

bool ProjectFiles::newSet()
{
    // chooseStartSet gets here without going through command(), so the connection is closed here
    // as well before the file under it is replaced.
    gsbCloseDataBase(gdbData);
    if (!gfnfCreateDataBase(workPath())) {
        gsbErrorMsg(QStringLiteral("新規作成に失敗（mnuFileNew_Click）"), false);
        return false;
    }
    msbSetFileName(kNewFileName, true);
    gfDataChange = false;
    return true;
}

bool ProjectFiles::fileNew()
{
    // The order matters: a cancelled question or a save that failed stops the && and leaves the
    // current set in place.
    return command([&] { return mfnfFileChangeSave() && newSet(); });
}

bool ProjectFiles::fileOpen()
{
    return command([&] {
        if (!mfnfFileChangeSave())
            return false;
        FileDialogRequest req;
        req.caption = QStringLiteral("開く");
        req.directory = dialogFolder();
        req.filter = kProjectFilter;
        const QString chosen = ui().openFileName(req);
        if (chosen.isEmpty())
            return false;
        // Remembered before the open, so the folder is kept even when the file is then refused.
        rememberFileDialogFolder(chosen);
        // The path is made absolute because saving and the next start accept only absolute names
        // as files.
        return pfnfFileOpen(QFileInfo(chosen).absoluteFilePath());
    });
}

std::optional<OpenFailure> extractProjectPayload(const QString& sPath, const QString& sTempPath)
{
    const int code = gfniCheckFile(sPath);
    if (code != fcOk)
        return OpenFailure{code, {}};
    const QString ext = gfnsGetExtension(sPath);
    if (ext != kProjectExtension)
        return OpenFailure{fcExtension, QStringLiteral("無効なファイル 拡張子が不正 (") + ext + QStringLiteral(")")};

    QFile in(sPath);
    if (QString why; !mk::openRegularFile(in, &why))
        return OpenFailure{103, QStringLiteral("ファイルエラー：") + why};
    // A header without a database behind it.
    if (in.size() <= kHeaderSize)
        return OpenFailure{104, QStringLiteral("ファイルサイズエラー：ファイルが %1 バイトしかありません。").arg(in.size())};
    QByteArray image;
    // A short read shows as a size mismatch: with a 48-byte header, a file of 10,048 bytes has to
    // yield exactly 10,000.
    if (!in.seek(kHeaderSize) || (image = in.readAll()).size() != in.size() - kHeaderSize)
        return OpenFailure{106, QStringLiteral("ファイル読取エラー：") + in.errorString()};
    in.close();

    removeDatabaseFile(sTempPath);
    QFile out(sTempPath);
    // The flush belongs to the test, because a full disk may show only when the buffered bytes are
    // really written.
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.flush()) {
        // Fetched before close(), which clears the error text.
        const QString why = out.errorString();
        out.close();
        QFile::remove(sTempPath);
        return OpenFailure{103, QStringLiteral("ファイルエラー：") + why};
    }
    return std::nullopt;
}

std::optional<OpenFailure> payloadFailure(PayloadCheck r)
{
    switch (r) {
    case PayloadCheck::Ok: return std::nullopt;
    // Failed alone gets 105. The other refusals share 101 and differ only in their text.
    case PayloadCheck::Failed:
        return OpenFailure{105, QStringLiteral("データベースオープンエラー：") + payloadText(r)};
    default: return OpenFailure{101, QStringLiteral("データベースエラー：") + payloadText(r)};
    }
}

std::optional<OpenFailure> ProjectFiles::unpack(const QString& sPath)
{
    const QString temp = gsAppPath + kTempDbName;
    if (auto failure = extractProjectPayload(sPath, temp))
        return failure;
    // Checked, brought up to date and moved over the working database only
    // when all of that succeeds; until then the open set stays untouched.
    const PayloadCheck r = installProjectDatabase(temp);
    // Removed whether or not the installation succeeded, so no copy of the payload stays behind.
    removeDatabaseFile(temp);
    return payloadFailure(r);
}

void ProjectFiles::showOpenFailure(const QString& sPath, const OpenFailure& f)
{
    // Debug mode shows the detail in a box of its own, followed by the ordinary message. There a
    // wrong version has its own wording, while other refusals show their number, such as 106 for a
    // short read.
    if (gfDebug && !f.detail.isEmpty())
        showCritical(QStringLiteral("ファイルオープンエラー！\n") + f.detail);
    if (f.code == fcVersion)
        showCritical(QStringLiteral("'") + sPath + QStringLiteral("'\nはファイルのバージョンが違います。"));
    else
        showCritical(QStringLiteral("'") + sPath + QStringLiteral("'\nはファイル形式を認識できませんでした。(")
                     + QString::number(f.code) + QStringLiteral(")\nファイルが読取専用、又は壊れている可能性があります。"));
}

bool ProjectFiles::pfnfFileOpen(const QString& sPath)
{
    Busy scope(*this);
    // A refusal returns before the identity and gfDataChange are touched, so unsaved changes of
    // the current set still count as unsaved.
    if (const auto failure = unpack(sPath)) {
        showOpenFailure(sPath, *failure);
        return false;
    }
    msbSetFileName(sPath, true);
    gfDataChange = false;
    return true;
}

bool ProjectFiles::pfnfFileSave(const QString& sFileName)
{
    Busy scope(*this);
    // An empty argument stands for the current tag. Save As passes kNewFileName, which the next
    // test sends to the chooser.
    QString name = sFileName.isEmpty() ? m_identity.tag : sFileName;
    try {
        // The chooser also opens when the file behind the current tag has disappeared, so a plain
        // Save does not silently create it anew.
        if (isPseudoFileName(name) || !QFileInfo(name).isAbsolute() || !gfnfFileExists(name)) {
            FileDialogRequest req;
            req.caption = QStringLiteral("名前を付けて保存");
            req.directory = dialogFolder();
            req.fileName = m_identity.caption;
            req.filter = kProjectFilter;
            req.defaultSuffix = kProjectExtension;
            const QString chosen = ui().saveFileName(req);
            if (chosen.isEmpty())
                return false;
            name = QFileInfo(chosen).absoluteFilePath();
            rememberFileDialogFolder(name);
            if (gfnsGetExtension(name) != kProjectExtension) {
                // The suffix is appended, not exchanged: plan.txt becomes plan.txt.mkp.
                name += QStringLiteral(".") + kProjectExtension;
                // The chooser asked about the name it returned, not this one.
                if (QFileInfo::exists(name) && !confirmReplace(name))
                    return false;
            }
        }
        // The limit counts bytes as gfniLenB gives them, not characters: 255 passes and 256 is
        // refused. The Failure is caught below and shown like any other save error.
        if (gfniLenB(name) >= 256)
            throw Failure{52, QStringLiteral("ファイル名が不正です。")};
        psbFileWrite(name);
        return true;
    } catch (const Failure& f) {
        ui().messageBox(plainBox(f.description, MsgIcon::Exclamation));
        // An empty file of that name is what a broken-off save used to leave.
        const QFileInfo fi(name);
        if (!isPseudoFileName(name) && fi.isAbsolute() && fi.isFile() && fi.size() == 0)
            QFile::remove(name);
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, failureOf(e));
    }
    return false;
}

// Checks the target, tidies and compacts the working database, copies it behind a header into a
// temp image, syncs, renames and takes the set up again. A throw before the rename leaves the
// target untouched, and QTemporaryFile then deletes the image. An sql::Error passes through to
// pfnfFileSave.
void ProjectFiles::psbFileWrite(const QString& sTarget)
{
    const QFileInfo target(sTarget);
    const QString folder = target.absolutePath();
    // The tests on the target come first, so a save that cannot succeed leaves the working
    // database unchanged.
    if (!QFileInfo(folder).isDir())
        throw saveFailure(76, sTarget, ENOENT);
    if (target.exists() && (!target.isFile() || !gfnfCheckFileAttr(sTarget)))
        throw Failure{70, QStringLiteral("'") + sTarget + QStringLiteral("'\nは読み取り専用のため上書きできません。")};

    // Past years leave the set with every save.
    gsbOpenDataBase(gdbData, workPath());
    // This changes the working database itself, not just the saved copy: in 2025 the rows up to
    // 2024 go, and msbSetFileName at the end reads the reduced set back.
    gdbData.exec(QStringLiteral("DELETE FROM tblYear WHERE fldYear < ?1"), Clock::now().date().year());
    // The file keeps the destinations' use marks as the steps stand.
    gsbSetTelUse();
    // The connection has to be gone before the file is compacted and then read as plain bytes.
    gsbCloseDataBase(gdbData);
    gsbCompactDataBase(workPath());

    QFile work(workPath());
    if (!work.open(QIODevice::ReadOnly))
        throw Failure{75, QStringLiteral("作業ファイル '%1' を読み込めません。").arg(workPath())};

    // The image is built beside the target and renamed over it only when it
    // is complete and on the disk: the previous file is never damaged.
    removeSaveLeftovers(folder);
    // The image has to lie in the target's own folder, because a rename replaces a file only
    // within one file system.
    QTemporaryFile temp(folder + QLatin1Char('/') + kSaveTempPrefix + QStringLiteral("XXXXXX.") + kProjectExtension);
    // Qt can fail without setting errno. Clearing it before each step keeps an older error from
    // being reported as the cause.
    errno = 0;
    if (!temp.open())
        throw saveFailure(75, sTarget, errno);
    errno = 0;
    // The header is padded with zero bytes up to kHeaderSize, the offset at which
    // extractProjectPayload starts reading: 40 bytes written would get 8 more. A header that is
    // too long fails the size test.
    if (!gsbWriteFileHeader(temp) || !temp.seek(temp.size())
        || temp.write(QByteArray(kHeaderSize - temp.size(), '\0')) < 0 || temp.size() != kHeaderSize)
        throw saveFailure(61, sTarget, errno);
    // Copying in blocks of 65,536 bytes keeps memory use small: a database of 150,000 bytes goes
    // over as 65,536, 65,536 and 18,928.
    while (!work.atEnd()) {
        const QByteArray chunk = work.read(1 << 16);
        // An empty block alone does not prove a failed read, so the error state is asked as well.
        if (chunk.isEmpty() && work.error() != QFile::NoError)
            throw Failure{57, QStringLiteral("作業ファイル '%1' を読み込めません。").arg(workPath())};
        errno = 0;
        if (temp.write(chunk) != chunk.size())
            throw saveFailure(61, sTarget, errno);
    }
    work.close();
    errno = 0;
    // flush() hands Qt's buffer to the system and the sync brings it to the disk; in the other
    // order the last bytes could be missed.
    if (!temp.flush() || !syncFd(temp.handle()))
        throw saveFailure(61, sTarget, errno);
    // The real code only on a complete image.
    errno = 0;
    // The contents are on the disk before the code is written, and a second sync follows for the
    // code. If the machine stops in between, the image does not pass for a finished one. The code
    // is written by file name, but the sync through temp's handle covers the same file.
    if (!gsbSetFileCode(temp.fileName()) || !syncFd(temp.handle()))
        throw saveFailure(61, sTarget, errno);
    if (*g_saveInterruption && !(*g_saveInterruption)(temp.fileName()))
        throw Failure{57, QStringLiteral("保存が中断されました。")};

    // QTemporaryFile creates its file for the owner only. Without this step an overwritten file
    // would lose its permissions; a new one becomes readable by everyone and writable by its
    // owner.
    QFile::setPermissions(temp.fileName(),
                          target.exists() ? QFile::permissions(sTarget)
                                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                                | QFile::ReadGroup | QFile::ReadOther);
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // name is taken.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(sTarget).constData()) != 0)
        throw saveFailure(75, sTarget, errno);
    // The temp name no longer exists after the rename, so the destructor must not try to delete
    // it.
    temp.setAutoRemove(false);
    // The new name is an entry of the folder, which the syncs of the file itself do not cover.
    syncFolder(folder);

    // Called after the rename, so the date shown is that of the file just written. fromSource
    // stays false, which leaves the connection's normal syncing on.
    msbSetFileName(sTarget);
    gfDataChange = false;
}

bool ProjectFiles::mfnfFileChangeSave()
{
    if (!gfDataChange)
        return true;
    MsgBoxRequest box;
    box.caption = kAppTitle;
    box.buttons = MsgButtons::YesNoCancel;
    box.defaultButton = vbYes;
    box.escapeButton = vbCancel;
    box.systemModal = true;
    if (m_identity.tag == kRestoredFileName) {
        box.text = QStringLiteral("復元されたファイルです。保存しますか？\n保存しないと復元されたファイルは破棄されます。");
        box.icon = MsgIcon::Exclamation;
    } else if (m_identity.tag == kCardFileName) {
        box.text = QStringLiteral("カードから読み込んだファイルです。保存しますか？");
        box.icon = MsgIcon::Exclamation;
    } else {
        box.text = QStringLiteral("登録した内容をパソコンに保存します。\n'") + m_identity.caption
                   + QStringLiteral("'\nは変更されています。\n保存しますか？");
        box.icon = MsgIcon::Question;
    }
    switch (ui().messageBox(box)) {
    // Yes passes a pseudo name, so the chooser opens even for a set that already has a file.
    // Cancelling it returns false, and the command that asked stops as well.
    case vbYes: return pfnfFileSave(kNewFileName);
    case vbNo: return true;
    // Cancel and Escape both arrive here.
    default: return false;
    }
}

// The two levels of optional differ in meaning: without an outer value the row is read here, while
// an outer value holding nothing says that the row is known to be missing. A missing and an empty
// value both return kNewFileName, but only the missing one sets m_markerPending.
QString ProjectFiles::pfnsGetLastFile(const std::optional<std::optional<QString>>& row)
{
    std::optional<QString> v;
    if (row) {
        v = *row;
    } else {
        sql::Database db;
        db.open(gsAppPath + kMasterDbName);
        v = opt::value(db, opt::kLastFile);
    }
    // Stored only when it names something else: empty, as shipped, reads as
    // the marker too. Master.dat is then left as it was, and a first start's
    // New can take the ready copy keyed to its bytes.
    m_markerPending = !v || (!v->isEmpty() && *v != kNewFileName);
    return v && !v->isEmpty() ? *v : kNewFileName;
}

namespace {

// "最後に開いたファイル" := value; a missing row is added with the marker.
void storeLastFile(const QString& value)
{
    sql::Database db;
    db.open(gsAppPath + kMasterDbName);
    // The update uses IS NOT, which also compares with NULL: a NULL value is replaced, and a row
    // that already holds the value is not written again.
    sql::Transaction tr(db);
    if (db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblOption WHERE fldOptionItem = ?1"), opt::kLastFile) == 0)
        db.exec(QStringLiteral("INSERT INTO tblOption (fldOptionItem, fldOptionValue) VALUES (?1, ?2)"), opt::kLastFile,
                kNewFileName);
    else
        db.exec(QStringLiteral("UPDATE tblOption SET fldOptionValue = ?1 WHERE fldOptionItem = ?2 "
                               "AND fldOptionValue IS NOT ?1"),
                value, opt::kLastFile);
    tr.commit();
}

} // namespace

void ProjectFiles::storeRunMarker()
{
    if (!m_markerPending)
        return;
    // Cleared before the attempt, so a store that fails is reported once and not tried again.
    m_markerPending = false;
    try {
        storeLastFile(kNewFileName);
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, failureOf(e));
    }
}

void ProjectFiles::psbSetLastFile()
{
    // The exit's value replaces a marker not stored yet.
    m_markerPending = false;
    const QString tag = m_identity.tag;
    try {
        // Restored and card sets have no file the next start could open, so the marker is stored
        // for them.
        storeLastFile((tag == kRestoredFileName || tag == kCardFileName) ? kNewFileName : tag);
    } catch (const sql::Error& e) {
        // The exit goes on; the next start then offers a new set.
        gsbErrorMsg({}, false, failureOf(e));
    }
}

// Settles the set in a fixed order: a stored last file is tried first, whatever lies at
// workPath(); with the marker, a working database still present leads to the restore offer;
// otherwise a new set is made.
void ProjectFiles::chooseStartSet(const std::optional<std::optional<QString>>& lastFile)
{
    Busy scope(*this);
    QString last;
    try {
        last = pfnsGetLastFile(lastFile);
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, failureOf(e));
        return;
    }
    // Only a full path names a file; the other pseudo names are never stored,
    // but a hand-edited option must not pick up a file of the current folder.
    const bool isFile = !isPseudoFileName(last) && QFileInfo(last).isAbsolute();
    if (last != kNewFileName) {
        if (isFile && gfnfFileExists(last)) {
            // pfnfFileOpen has already shown its own message by the time it returns false; the box
            // that follows adds that a new set is made instead.
            if (pfnfFileOpen(last))
                return;
            showCritical(QStringLiteral("前回開いたファイル\n'") + last
                         + QStringLiteral("'\nは開くことができませんでした。\n新しくファイルを作成します。"));
        } else {
            showCritical(QStringLiteral("前回開いたファイル\n'") + last
                         + QStringLiteral("'\nが見つかりませんでした。\n新しくファイルを作成します。"));
        }
        newSet();
        return;
    }
    // The marker together with a working database is the sign of a run that did not reach its
    // exit.
    if (gfnfFileExists(workPath())) {
        const int a = ui().messageBox(plainBox(QStringLiteral("前回正常に終了していない可能性があります。\n"
                                                              "壊れたファイルを復元しますか？\n"
                                                              "復元しても正常に復元されない場合があります。"),
                                               MsgIcon::Exclamation, MsgButtons::YesNo, vbYes));
        if (a == vbYes) {
            // The database is checked before it is taken up, because msbSetFileName would load its
            // settings straight away.
            if (gfnfCheckDataBase(workPath())) {
                msbSetFileName(kRestoredFileName);
                // The restored data is in no project file yet, so it counts as changed and the
                // next New or Open asks about saving it.
                gfDataChange = true;
                return;
            }
            showCritical(QStringLiteral("壊れたファイルは復元できませんでした。\n新しくファイルを作成します。"));
        }
    }
    // Reached when no working database was found, when the offer was declined and when the check
    // failed. In the last two cases the leftover gives way to the new set.
    newSet();
}

} // namespace mk
