#pragma once
// Syncing chosen files and folders to the disk, and only those: never the
// rest of the file system.
#include "common/DiskSync.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace mk {

// Syncs every path (files or folders), side by side on up to eight threads
// so that the disk's cache flushes overlap instead of queueing. 0, or the
// errno of the first failure; every path is tried either way.
int syncPaths(const std::vector<QByteArray>& paths, SyncKind kind);

// Syncs a folder's entries, so that files made, renamed or removed in it
// stay so. 0 or the errno.
int syncFolder(const QString& folder);

// Writes bytes into a temp file beside path, syncs it, renames it over path
// and syncs the folder: path then holds the old content or the new one,
// never a part. The file keeps the permissions of the one it replaces.
// 0 or the errno; a failure before the rename leaves path untouched and
// no temp file.
int replaceFileContent(const QString& path, const QByteArray& bytes);

// For tests: called on the caller's thread, in order, with each path about
// to be synced (a folder as syncFolder was given it, with SyncKind::Full).
// An errno it returns fails that sync in place of the disk's answer; 0 lets
// the sync be made. Empty (the start): no check.
using SyncCheck = std::function<int(const QByteArray& path, SyncKind kind)>;
void setSyncCheck(SyncCheck check);

} // namespace mk
