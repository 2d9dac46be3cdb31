#pragma once
// Small file, folder and path services shared by every screen of the
// settings program. Paths use "/"; paths stored by older files may use "\"
// and are understood where a stored path is read (file name, extension,
// parent folder, the [AppPath]/[SamplePath] tokens).
#include "store/ErrorReport.h"

#include <QFile>
#include <QString>

namespace mk {

// Why a file operation failed (errno err), in the user's words.
QString fileErrorCause(int err);
// The failure a system call left in errno, numbered as the error report
// shows run-time failures (53 not found, 70 refused, 75 path error); with a
// path, the text names the file and its folder.
Failure failureFromErrno(int err, const QString& path = {});

// Opens a file a user names, or a folder holds, for reading without waiting:
// only a regular file is opened (a FIFO with no writer would freeze the
// window in the open). The file is read through the descriptor opened, so its
// fileName() is empty afterwards. False otherwise, with why in the user's
// words.
bool openRegularFile(QFile& file, QString* why = nullptr);

// The user's documents folder, made when missing (the home folder when it
// cannot be made).
QString documentsFolder();
// Where a file chooser starts when no file of its own names a folder: the
// folder of the last file the user chose in any chooser this run, while it
// exists, else the documents folder.
QString fileDialogFolder();
// Remembers the folder of a file the user chose.
void rememberFileDialogFolder(const QString& sChosenFile);

} // namespace mk

// True when a file (not a folder) of that path exists.
bool gfnfFileExists(const QString& sPath);
// True when a folder of that path exists.
bool gfnfFolderExists(const QString& sPath);
// True when the path is an existing regular file that is not read-only (some
// write bit set in its mode) and not a symbolic link.
bool gfnfCheckFileAttr(const QString& sPath);
// Deletes the file (also a read-only one); nothing when it is absent. A
// failure is a fatal report.
void gsbKillFile(const QString& sPath);
// Deletes the folder with all its contents (also read-only ones); one
// trailing separator is ignored; nothing when it is absent. A failure is a
// fatal report.
void gsbKillFolder(const QString& sPath);
// The last component of the path; the file need not exist.
QString gfnsGetFileName(const QString& sPath);
// The file name without its extension when the file exists, else "".
QString gfnsGetBaseName(const QString& sPath);
// The extension without the point, in lower case; "" when there is none.
QString gfnsGetExtension(const QString& sPath);
// The file's last-modified local time "yyyy/mm/dd hh:mm:ss"; "" when missing.
QString gfnsGetFileDate(const QString& sPath);
// The path's parent folder with a trailing "/"; the data folder instead when
// the file does not exist and fDefault is set.
QString gfnsGetParentFolder(const QString& sPath, bool fDefault);
// The path with a trailing separator ("/" added unless one is there).
QString gfnsAddBackslash(const QString& sPath);
// Bytes available to the user on the file system holding the path (or its
// nearest existing folder); 0 when none can be found.
double gfndGetDriveFreeSpace(const QString& sPath);
// Expands "[AppPath]\" to the data folder and "[SamplePath]\" to its sample
// voice folder (exact case; "/" after the token works too). A path without
// tokens comes back unchanged.
QString gfnsGetFullPath(const QString& sPath);
