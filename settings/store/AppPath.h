#pragma once
// The data folder of the settings program (gsAppPath): where Master.dat,
// CardInitial.dat, the sample voices, the working database, the scratch
// files and the debug log live.
#include <QString>

namespace mk {

// The name of the sample voice folder inside the data folder.
inline const QString kSampleFolder = QStringLiteral("音声サンプル");

// The share folder of this installation: <executable dir>/../share/<name>/,
// with a trailing "/". Its name is not the data folder's, so that no prefix
// makes the two one folder.
QString installShareDir();

// The data folder as the environment names it: $MK586ENL_HOME if set, else
// $XDG_DATA_HOME/MK586ENL/, else ~/.local/share/MK586ENL/. Absolute, with a
// trailing "/". Does not touch the disk.
QString dataFolderPath();

// Whether folder is the installation's share folder or lies inside it: the
// program never keeps its data there. Links are followed.
bool insideInstallation(const QString& folder);

enum class SampleSeeding {
    Now,
    // Left for finishSampleSeeding(): the program's start copies them once
    // its main menu is painted, before the user can act; nothing reads them
    // before that.
    Later,
};

// Sets gsAppPath to the data folder, creates it when missing and copies
// Master.dat, CardInitial.dat and the sample voice folder from shareDir
// (default: installShareDir()) when they are there and missing in the data
// folder. False when the folder cannot be created; gsAppPath is set anyway
// so that the start-up checks can name it.
bool initAppPath(const QString& shareDir = {}, SampleSeeding seeding = SampleSeeding::Now);
// Copies Master.dat and CardInitial.dat from shareDir into folder where they
// are missing there, each synced before it is renamed into place; with a
// Master.dat copied, the ready copy of a new set shipped beside it too,
// where folder has none. It touches no program-wide state: the start runs
// it on a worker thread while the frame is built. initAppPath does it too.
void seedTemplates(const QString& shareDir, const QString& folder);
// Whether Master.dat or CardInitial.dat is missing in folder.
bool templatesMissing(const QString& folder);

// Copies the sample voice folder that initAppPath left for later, if any.
void finishSampleSeeding();

} // namespace mk
