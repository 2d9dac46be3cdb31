#pragma once
// The project-file commands of the main menu without any display: the
// identity of the open settings set, New, Open, Save and Save As, the change
// question, the last file kept in Master.dat across runs and the choice of
// the set a run starts with. Boxes and file choosers go through mk::ui().
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"

#include <QString>

#include <functional>
#include <optional>

namespace mk {

// The names a settings set carries when it is not a file.
inline const QString kNewFileName = QStringLiteral("MK586ENL設定データ");
inline const QString kRestoredFileName = QStringLiteral("復元されたファイル");
inline const QString kCardFileName = QStringLiteral("カードデータ");
inline const QString kProjectExtension = QStringLiteral("mkp");
inline const QString kProjectFilter = QStringLiteral("MK-586ENLﾌｧｲﾙ(*.mkp)");
inline const QString kNoFileDate = QStringLiteral("--/--/-- --:--:--");

// True for the three names above: never a file, whatever the current folder holds.
bool isPseudoFileName(const QString& sName);

// What the main menu shows of the current set.
struct FileIdentity {
    QString tag;       // the set's identity: a full path or a pseudo name
    QString caption;   // the file's base name, or the name as given
    QString toolTip;
    QString date;      // last-modified time, "--/--/-- --:--:--" for a new set
    QString frameCaption;
};
FileIdentity fileIdentity(const QString& sFileName);

// Why opening a project file was refused: the code the user sees and the
// detail debug mode adds.
struct OpenFailure {
    int code = 0;
    QString detail;
};

// Header check of the project file at sPath, then its payload (the database
// behind the 48-byte header) written to sTempPath. The failure says why the
// file was refused; nothing is left at sTempPath then.
std::optional<OpenFailure> extractProjectPayload(const QString& sPath, const QString& sTempPath);
// The refusal code of a payload check, as File > Open reports it.
std::optional<OpenFailure> payloadFailure(PayloadCheck r);

class ProjectFiles {
public:
    // Called after a set has been taken up (the main menu refreshes its
    // labels and its answer-mode boxes; the working database is then open
    // in gdbData and the settings globals are fresh).
    std::function<void(const FileIdentity&)> onTakenUp;
    // Busy state of the menu around each command (psbMenuEnabled).
    std::function<void(bool)> onBusy;

    const FileIdentity& identity() const { return m_identity; }
    QString currentTag() const { return m_identity.tag; }
    // In the middle of a File command or of the start's choice of the set.
    bool busy() const { return m_busyDepth > 0; }

    // msbSetFileName: takes up the working database under sFileName.
    // fromSource: it is a fresh copy of Master.dat or of a project file,
    // which can be made again, so taking it up need not wait for the disk.
    void msbSetFileName(const QString& sFileName, bool fromSource = false);

    // The File commands. Each returns true when it did its work.
    bool fileNew();                       // with the change question
    bool fileOpen();                      // change question, chooser, open
    bool fileSave() { return command([&] { return pfnfFileSave({}); }); }
    bool fileSaveAs() { return command([&] { return pfnfFileSave(kNewFileName); }); }

    // The change question: true = go on, false = the user cancelled.
    bool mfnfFileChangeSave();
    // Opens a project file into the working database. On refusal the
    // working database and the current set stay as they were.
    bool pfnfFileOpen(const QString& sPath);
    // Saves the set; "" = the current file, a pseudo name always asks.
    bool pfnfFileSave(const QString& sFileName);
    // Creates a new set (no question).
    bool newSet();

    // The set a run starts with: the last file, the restore offer for a
    // working database an interrupted run left behind, or a new set.
    // lastFile: "最後に開いたファイル" as the start has read it already
    // (opt::value, none when the row is missing); read here when not given.
    void chooseStartSet(const std::optional<std::optional<QString>>& lastFile = std::nullopt);

    // The last file from that row, read here when not given; the marker
    // takes its place with storeRunMarker.
    QString pfnsGetLastFile(const std::optional<std::optional<QString>>& row = std::nullopt);
    // Stores the marker read at start for the rest of the run, so that a run
    // that never reaches its exit leaves it behind. Called once the main
    // menu shows: its syncs do not hold up the start, and the user can
    // change nothing before. Nothing when the marker is stored already.
    void storeRunMarker();
    // Stores the current set as the last file (pseudo names as the marker).
    void psbSetLastFile();

    // The folder the file choosers start in.
    QString dialogFolder() const;

    // Tests: called once the new project image is complete in its temp
    // file, before it replaces the target. Returning false breaks the save
    // off there, as a crash or a full disk would.
    static void setSaveInterruption(std::function<bool(const QString& tempPath)> hook);

private:
    class Busy;
    bool command(const std::function<bool()>& body);
    // Writes the project file; throws Failure on a file-system error.
    void psbFileWrite(const QString& sTarget);
    std::optional<OpenFailure> unpack(const QString& sPath);
    void showOpenFailure(const QString& sPath, const OpenFailure& f);

    FileIdentity m_identity = fileIdentity(kNewFileName);
    // The start read a last file or none: the marker is to be stored.
    bool m_markerPending = false;
    int m_busyDepth = 0;
};

// The message of a project file that could not be written: the file, its
// folder and the cause (errno err), in Japanese.
Failure saveFailure(long number, const QString& target, int err);

// The one instance the main menu and the other screens share.
ProjectFiles& projectFiles();

} // namespace mk
