#include "store/FolderBrowse.h"

#include "store/UiPort.h"

#include <QDir>

QString gfnsBrowseForFolder(const QString& sTitle, const QString& sFolder, long, long)
{
    QString start = sFolder;
    if (!start.isEmpty() && !QDir(start).exists())
        start.clear();  // the chooser keeps its own default
    const QString chosen = mk::ui().folderName(sTitle, start);
    if (chosen.isEmpty())
        return {};
    return QDir::cleanPath(chosen);  // also drops a trailing "/" but the root's
}
