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
//
// The folder may ignore letter case (FAT and exFAT sticks, shares): an old
// file that turns out to be the new one under another spelling is never
// removed.
#include <QString>
#include <QStringList>

namespace mk::card {

// What the repair of a folder found.
struct FolderRepair {
    enum Outcome {
        Done,      // no list, or its commit finished or dropped
        SetAside,  // a list the program did not write: moved to `file`, nothing carried out
        Failed,    // the list stays at `file` for another try; `error` says why
    };
    Outcome outcome = Done;
    QString file;
    int error = 0;
    bool ok() const { return outcome == Done; }
};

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
    // what was not renamed before the list was written is dropped. Over a
    // list left for another try nothing is committed: its error.
    int commit();

    // Finishes a commit in `folder` that was cut short after its list was
    // on the disk, or drops one cut short before, with its staging files.
    // The list is read from a user's folder: it is carried out only when it
    // is a plain file naming only files a batch writes, none both put and
    // removed; any other is set aside under a name of its own and nothing is
    // removed. A folder with no list is not touched.
    static FolderRepair repair(const QString& folder);
    // What the constructor's repair found: a batch in a folder whose repair
    // did not end Done is not to be committed.
    const FolderRepair& repaired() const { return repaired_; }

    static QString stagingName(const QString& name) { return QStringLiteral(".part-") + name; }
    // The commit's list, outside the staging names.
    static QString listName() { return QStringLiteral(".part.commit"); }
    // Where a list that is not carried out goes (a number added when taken).
    static QString setAsideName() { return QStringLiteral(".part.commit.refused"); }
    // A name a batch writes: a message file, the card data file, the
    // firmware file or a statistics file, in any letter case.
    static bool batchFileName(const QString& name);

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
    FolderRepair repaired_;
};

} // namespace mk::card
