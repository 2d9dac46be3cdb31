#pragma once
// New files replacing old ones in one folder, with the cost of a safe
// replace paid once per folder: every file is written under a staging name,
// then all are synced, a list of what the commit does is written and synced,
// the files are renamed over their targets, the old files the new set has
// no place for are removed, and the folder is synced. A kill or a power cut
// at any moment leaves the whole old set or, once the list is on the disk,
// the whole new one after repair(): the next batch in the folder, or a read
// of the folder, finishes a commit that was cut short. Staging files a kill
// before the commit left go with the next batch in the folder.
#include <QString>
#include <QStringList>

namespace mk::card {

class FolderBatch {
public:
    // Scratch: a folder of the program's own, made afresh and empty whenever
    // it is needed: its files are written under their own names, with no
    // old file to keep and nothing to wait for the disk.
    enum class Kind { Durable, Scratch };
    // `folder` ends with '/'.
    explicit FolderBatch(QString folder, Kind kind = Kind::Durable);
    ~FolderBatch();
    FolderBatch(const FolderBatch&) = delete;
    FolderBatch& operator=(const FolderBatch&) = delete;

    // Where `name` is written; a stale staging file of it is removed first.
    QString stage(const QString& name);
    // `name` is complete and goes in with commit().
    void keep(const QString& name);
    // `name` failed: its staging file goes.
    void drop(const QString& name);
    // The old file of `name` (in any letter case) goes with commit(), once
    // the new files are in place.
    void remove(const QString& name);
    // Syncs the kept files, renames each over its target (an old file of the
    // same name in another letter case goes after it), removes the files
    // asked for and syncs the folder. 0, or the errno of the first failure;
    // what was not renamed before the list was written is dropped.
    int commit();

    // Finishes a commit in `folder` that was cut short after its list was
    // on the disk, or drops one cut short before, with its staging files.
    // False when the list is left for another try. A folder with no list is
    // not touched.
    static bool repair(const QString& folder);

    static QString stagingName(const QString& name) { return QStringLiteral(".part-") + name; }
    // The commit's list, outside the staging names.
    static QString listName() { return QStringLiteral(".part.commit"); }

private:
    // Where `name` is written until commit.
    QString staged(const QString& name) const
    {
        return folder_ + (kind_ == Kind::Scratch ? name : stagingName(name));
    }

    QString folder_;
    Kind kind_;
    QStringList kept_;
    QStringList removed_;
};

} // namespace mk::card
