#include "schedule/MasterAttached.h"

#include "store/Database.h"
#include "store/Globals.h"

#include <QFile>

namespace mk {

MasterAttached::MasterAttached()
{
    const QString path = gsAppPath + kMasterDbName;
    if (!QFile::exists(path))
        throw sql::Error(14, QStringLiteral("Master.dat がありません。"));
    gdbData.exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), path);
}

MasterAttached::~MasterAttached()
{
    try {
        gdbData.exec(QStringLiteral("DETACH DATABASE src"));
    } catch (const sql::Error&) {
        // Detaching fails only inside a transaction, which its owner ends.
    }
}

} // namespace mk
