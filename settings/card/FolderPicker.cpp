/*
 * Offers a free name for a new folder, checks a typed one and lists the messages a folder holds. A
 * typed name goes through checkFolderName, whose result folderNameMessage turns into text for the
 * user. The message list starts from the rows of the master database, and the folder's files then
 * add length and path to them. The functions keep no state of their own, so each call looks at the
 * disk afresh.
 */
#include "card/FolderPicker.h"

#include "card/CardEngine.h"
#include "store/Database.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/ShiftJis.h"
#include "store/WaveFile.h"

#include <QFileInfo>

namespace mk::card {

QString suggestFolderName(const QString& parent, const QString& name)
{
    const QString p = gfnsAddBackslash(parent);
    if (!QFileInfo::exists(p + name))
        return name;
    // With "Set" and "Set (2)" both there, n stops at 3 and "Set (3)" is offered. The name is not
    // reserved, so it can be taken before the folder is made.
    for (int n = 2;; ++n) {
        const QString candidate = name + QStringLiteral(" (%1)").arg(n);
        if (!QFileInfo::exists(p + candidate))
            return candidate;
    }
}

FolderNameCheck checkFolderName(const QString& parent, const QString& name)
{
    static const QString bad = QStringLiteral("\"*,/:;<>?\\|");
    // Control characters (NUL included) make no usable file name.
    for (QChar c : name)
        if (bad.contains(c) || c.category() == QChar::Other_Control)
            return FolderNameCheck::BadCharacter;
    const QString path = gfnsAddBackslash(parent) + name;
    // The limit is on the whole path, so a deep parent leaves less room for the name: 240 still
    // passes, 241 does not.
    if (gfniLenB(path) > 240)
        return FolderNameCheck::TooLong;
    // This has to come before the test for existence: an empty name, "." and ".." all lead to
    // folders that are there already and would be reported as Exists.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return FolderNameCheck::Empty;
    if (QFileInfo::exists(path))
        return FolderNameCheck::Exists;
    return FolderNameCheck::Ok;
}

QString folderNameMessage(FolderNameCheck check, const QString& path)
{
    switch (check) {
    case FolderNameCheck::BadCharacter:
        return QStringLiteral("フォルダ名には次の文字は使えません。\n\\ / : , ; * ? ＂ < > |");
    case FolderNameCheck::TooLong: return QStringLiteral("フォルダ名が長すぎます。");
    case FolderNameCheck::Exists: return path + QStringLiteral("\nは既に存在します。");
    default: return {};
    }
}

FolderMessages folderMessages(const QString& folder)
{
    FolderMessages out;
    sql::Database master;
    gsbOpenDataBase(master, gsAppPath + kMasterDbName);
    {
        // The inner block ends the statement before the database is closed. The order by fldCh
        // matters below, where a row's position gives its file number.
        sql::Statement st = master.prepare(
            QStringLiteral("SELECT fldCh, fldType, fldKind, fldName FROM tblMessage ORDER BY fldCh"));
        while (st.step()) {
            FolderMessage m;
            m.ch = st.columnInt(0);
            m.type = st.columnInt(1);
            m.kindRow = !st.columnText(2).isEmpty();
            m.name = st.columnText(3);
            m.hidden = m.type == 0 || m.type == 10 || m.type == 11;
            out.rows.push_back(m);
        }
    }
    gsbCloseDataBase(master);
    out.folderExists = !folder.isEmpty() && gfnfFolderExists(folder);
    if (!out.folderExists)
        return out;
    const QString f = gfnsAddBackslash(folder);
    for (size_t i = 0; i < out.rows.size() && i < 96; ++i) {
        FolderMessage& m = out.rows[i];
        if (m.hidden)
            continue;
        const QString file = findInFolder(f, CardEngine::messageName(int(i) + 1));
        const long n = gfnlGetWaveLength(file);
        // A length of 16000 gives 2000 ms. Lengths below 8 round down to 0, and such a file gets
        // no path, as if it were missing.
        m.ms = n > 0 ? std::int32_t(n / 8) : 0;
        out.totalMs += m.ms;
        if (m.ms > 0)
            m.path = file;
    }
    return out;
}

} // namespace mk::card
