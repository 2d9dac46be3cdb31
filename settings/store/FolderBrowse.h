#pragma once
// The folder browser of the message screens.
#include <QString>

// Shows the folder chooser with a title, opened on sFolder (none chosen when
// empty). Returns the chosen folder without a trailing "/" (the root stays
// "/"), or "" when the user cancelled. lFlags and lRoot are kept for the
// callers' sake: only file-system folders exist here, the root is always the
// whole file system.
QString gfnsBrowseForFolder(const QString& sTitle, const QString& sFolder, long lFlags = 1, long lRoot = 0);
