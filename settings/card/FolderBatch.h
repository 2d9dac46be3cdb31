#pragma once
// New files replacing old ones in one folder, with the cost of a safe
// replace paid once per folder: every file is written under a staging name,
// then all are synced, renamed over their targets, and the folder is synced
// once. A kill at any moment leaves each old file or its complete new one;
// the staging files it leaves behind go with the next batch in that folder.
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
    // Syncs the kept files, renames each over its target (an old file of the
    // same name in another letter case goes after it) and syncs the folder.
    // 0, or the errno of the first failure; what was not renamed is dropped.
    int commit();

    static QString stagingName(const QString& name) { return QStringLiteral(".part-") + name; }

private:
    // Where `name` is written until commit.
    QString staged(const QString& name) const
    {
        return folder_ + (kind_ == Kind::Scratch ? name : stagingName(name));
    }

    QString folder_;
    Kind kind_;
    QStringList kept_;
};

} // namespace mk::card
