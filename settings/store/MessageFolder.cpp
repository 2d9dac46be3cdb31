/*
 * Picks the start folder by working down a list of fallbacks, with the remembered folder and the
 * current set's tag supplied by messageFolder.
 */
#include "store/MessageFolder.h"

#include "store/AppPath.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/ProgramState.h"
#include "store/ProjectFile.h"

namespace mk {

QString chooseMessageFolder(const QString& lastFolder, const QString& projectTag)
{
    if (!lastFolder.isEmpty() && gfnfFolderExists(lastFolder))
        return gfnsAddBackslash(lastFolder);
    if (!projectTag.isEmpty() && projectTag != kNewFileName)
        return isPseudoFileName(projectTag) ? gsAppPath : gfnsGetParentFolder(projectTag, true);
    const QString sample = gsAppPath + kSampleFolder + QLatin1Char('/');
    // Both results end in "/": sample gets its own above, and gsAppPath carries one by rule.
    return gfnfFolderExists(sample) ? sample : gsAppPath;
}

QString messageFolder() { return chooseMessageFolder(lastMessageFolder(), projectFiles().currentTag()); }

QString& lastMessageFolder()
{
    // Being a ProgramState, the memory is dropped by gsbResetGlobals.
    static ProgramState<QString> folder;
    return *folder;
}

} // namespace mk
