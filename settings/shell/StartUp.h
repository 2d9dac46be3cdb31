#pragma once
// The display-free steps of the program's start and end: command-line
// switches, the start-up checks of the data folder and Master.dat, the
// welcome decision and the exit clean-up.
#include "shell/MainMenu.h"
#include "store/ErrorReport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mk {

inline const QString kDefaultDebugSwitch = QStringLiteral("/ovbjnwa-iedxs");
inline const QString kWorkingDbName = QStringLiteral("MKENL-PC.dat");

struct Switches {
    bool debug = false;    // debug and service mode
    bool number = false;   // screen numbers in captions
    bool welcome = false;  // show the welcome window again
};

// Each switch counts anywhere in the command line. The debug switch
// (sDebugSwitch, empty: none) matches in exact case, the others in any case.
Switches parseSwitches(const QString& sCommandLine, const QString& sDebugSwitch);

// The debug switch as Master.dat's options hold it: the default when the row
// or the file cannot be read, "" (off) when the row is empty.
QString readDebugSwitch(const QString& sMasterPath);

// What the start-up checks found, in the order they run; each failure has
// its own user message.
enum StartCheck : int {
    kStartPassed = 0,
    kStartFileMissing = 1,    // Master.dat or CardInitial.dat
    kStartLowSpace = 2,       // the data folder's disk
    kStartMasterDamaged = 3,  // Master.dat cannot be opened or is damaged
    kStartWrongSoftware = 4,  // Master.dat of another program
    kStartWrongVersion = 5,   // Master.dat of another file version
    kStartTableMissing = 6,   // a table of Master.dat cannot be read
};

// Result of the start-up checks.
struct StartCheckResult {
    StartCheck group = kStartPassed;
    QString detail;   // shown in debug mode only
    bool databaseError = false;
    Failure failure;  // the database error, when there was one
};

// The checks alone, in their order; the first failure stops them.
StartCheckResult runStartChecks(const QString& sAppPath);
// The checks with their messages: the debug detail, the report of a database
// error, then the user message. A damaged or outdated Master.dat may then be
// replaced by the installed template sTemplate, when the user agrees; the
// old file stays beside it under another name. True when all passed; the
// caller ends the program otherwise. first: the checks' result when they
// have just run, so that they run again only after a new Master.dat.
bool psbStartCheck(const QString& sTemplate, const std::optional<StartCheckResult>& first = std::nullopt);

// What a start reads of Master.dat in the data folder sAppPath before the
// main menu shows. Of the program's state it reads only the free-space probe,
// which a test sets before the start, so that it can be read on a worker
// thread while the display's thread builds the frame.
struct StartReads {
    QString debugSwitch;
    StartCheckResult check;
    // For the main menu: none when they could not be read here, so that the
    // menu reads them itself and reports why.
    std::optional<MenuTexts> menu;
};
StartReads readAtStart(const QString& sAppPath);
// The user message of a check's failure.
QString startCheckMessage(StartCheck group);

// Free space of the data folder's file system (tests replace it).
void setFreeSpaceProbe(std::function<double(const QString&)> probe);

// The welcome decision: reads and updates "初期モード" in Master.dat; true
// when the welcome window is to be shown now.
bool psbShowWelcome(bool fWelcomeSwitch);

// The working files of the data folder, deleted at exit. Only these fixed
// names inside gsAppPath are ever removed.
const QStringList& scratchFileNames();
inline const QString kCardCopyTemp = QStringLiteral("CardCopyTemp");

// The main menu's exit clean-up: compacts Master.dat, closes gdbData and
// deletes the working files and CardCopyTemp. The working database goes too
// only with fWorkingDb.
void exitCleanUp(bool fWorkingDb);
// The frame's unload: closes gdbData and deletes the working database when
// fWorkingDb.
void frameUnload(bool fWorkingDb);

} // namespace mk
