#pragma once
// What a folder holds, and a model of what a power cut leaves of it: the
// checks a batch of new files replacing old ones in a folder must pass.
#include "card/FolderBatch.h"
#include "card/tests/CardFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include "store/FileSync.h"

namespace mk::test {

// What a folder holds: every name, hidden ones too, with its bytes.
using Contents = QMap<QString, QByteArray>;

inline Contents contentsOf(const QString& folder)
{
    Contents out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(name, readBytes(folder + name));
    return out;
}

inline void putContents(const QString& folder, const Contents& contents)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (auto it = contents.begin(); it != contents.end(); ++it)
        writeBytes(folder + it.key(), it.value());
}

// Without the staging files a kill before the commit leaves: hidden, and
// taken away by the next batch in the folder.
inline Contents withoutStaging(Contents c)
{
    c.removeIf([](const auto& entry) { return entry.key().startsWith(mk::card::FolderBatch::stagingName({})); });
    return c;
}

inline QString describe(const Contents& c)
{
    QStringList out;
    for (auto it = c.begin(); it != c.end(); ++it)
        out << it.key() + u'=' + QString::number(it.value().size());
    return out.join(u' ');
}

// What the disk holds of a folder, as far as the syncs made it so. At every
// sync a power cut is played out before the sync is made: losing every
// change of the folder's entries since its last sync, keeping them all,
// keeping the new entries but not the removals, or (a file system that
// reorders) keeping the removals but not the new entries, a rename going
// whole or not at all; each loses the data of files not synced. After the
// program's repair, each must leave the whole old set or the whole new one.
// The files' contents are told apart by their bytes: no two alike.
struct PowerCuts {
    QString folder, cut;
    Contents before, after;   // the old and the new set
    Contents durable;         // the folder's entries at their last sync
    QSet<QByteArray> synced;  // the data of files at their sync
    QStringList problems;

    PowerCuts(QString f, QString c, Contents old, Contents fresh)
        : folder(std::move(f)), cut(std::move(c)), before(std::move(old)), after(std::move(fresh)),
          durable(contentsOf(folder))
    {
        for (const QByteArray& bytes : std::as_const(durable))
            synced.insert(bytes);
    }
    Contents lost(Contents entries) const
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (!synced.contains(it.value()))
                it.value() = "torn";
        return entries;
    }
    // What the folder holds after a power cut that left `entries`, and the repair.
    Contents repaired(const Contents& entries) const
    {
        putContents(cut, lost(entries));
        mk::card::FolderBatch::repair(cut);
        return withoutStaging(contentsOf(cut));
    }
    // The entries since the last sync with only the removals kept: a name
    // made or replaced keeps what it had, a name renamed away stays.
    Contents additionsLost(const Contents& now) const
    {
        Contents out;
        for (auto it = durable.begin(); it != durable.end(); ++it) {
            bool renamedAway = false;
            for (auto n = now.begin(); n != now.end() && !renamedAway; ++n)
                renamedAway = n.key() != it.key() && n.value() == it.value() && durable.value(n.key()) != n.value();
            if (now.contains(it.key()) || renamedAway)
                out.insert(it.key(), it.value());
        }
        return out;
    }
    void cutAt(const QString& moment)
    {
        const Contents now = contentsOf(folder);
        Contents removalsLost = now;
        for (auto it = durable.begin(); it != durable.end(); ++it)
            if (!now.contains(it.key()))
                removalsLost.insert(it.key(), it.value());
        const struct {
            const char* name;
            Contents entries;
        } ways[] = {{"all lost", durable}, {"all kept", now}, {"removals lost", removalsLost},
                    {"only removals kept", additionsLost(now)}};
        for (const auto& way : ways) {
            const Contents left = repaired(way.entries);
            if (left != before && left != after)
                problems << moment + QStringLiteral(", ") + QLatin1String(way.name) + QStringLiteral(": ") + describe(left);
        }
    }
    int check(const QByteArray& native, mk::SyncKind)
    {
        const QString path = QDir::cleanPath(QFile::decodeName(native));
        if (!path.startsWith(QDir::cleanPath(folder)))
            return 0;
        cutAt(QStringLiteral("before the sync of ") + QFileInfo(path).fileName());
        if (QFileInfo(path).isDir())
            durable = contentsOf(folder);
        else
            synced.insert(readBytes(path));
        return 0;
    }
};

} // namespace mk::test
