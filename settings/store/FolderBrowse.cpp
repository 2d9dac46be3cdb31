#include "FolderBrowse.h"

#include "UiPort.h"

#include <QDir>

QString gfnsBrowseForFolder(const QString& sTitle, const QString& sFolder, long, long)
{
    QString start = sFolder;
    if (!start.isEmpty() && !QDir(start).exists())
        start.clear();  // the chooser keeps its own default
    const QString chosen = mk::ui().folderName(sTitle, start);
    if (chosen.isEmpty())
        return {};
    QString path = QDir::cleanPath(chosen);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
