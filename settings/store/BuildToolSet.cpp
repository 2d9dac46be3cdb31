/*
 * Builds a working database in a scratch folder; the terminator and gsAppPath are set first,
 * because gfnfCreateDataBase reports database errors as fatal and attaches Master.dat from
 * gsAppPath.
 */
#include "store/BuildToolSet.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace mk {

bool buildNewSetForTool(const char* tool, const QString& master, const QTemporaryDir& dir)
{
    setTerminator([tool] {
        std::fprintf(stderr, "%s: the new set could not be built\n", tool);
        std::exit(1);
    });
    // QFile::copy never overwrites, so a Master.dat already in dir fails here.
    if (!dir.isValid() || !QFile::copy(master, dir.filePath(kMasterDbName))) {
        std::fprintf(stderr, "%s: cannot copy %s\n", tool, qPrintable(master));
        return false;
    }
    gsAppPath = dir.path() + u'/';
    return gfnfCreateDataBase(gsAppPath + kWorkDbName);
}

} // namespace mk
