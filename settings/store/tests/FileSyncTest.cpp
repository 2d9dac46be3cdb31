// Syncing a chosen set of files and folders: every failure reaches the caller.
#include "store/FileSync.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct FileSyncTest : ::testing::Test {
    QTemporaryDir tmp;
    // The check is global and would go on answering for later tests.
    void TearDown() override { mk::setSyncCheck({}); }
    // Creates n small files, f0 to f(n-1), and returns their encoded paths in that order.
    std::vector<QByteArray> files(int n)
    {
        std::vector<QByteArray> out;
        for (int i = 0; i < n; ++i) {
            const QString p = tmp.path() + QStringLiteral("/f%1").arg(i);
            QFile f(p);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("data");
            out.push_back(QFile::encodeName(p));
        }
        return out;
    }
};

TEST_F(FileSyncTest, SyncPathsTriesEveryPathAndReturnsAFailure)
{
    struct Case {
        const char* name;
        // A refusal comes from the check; a missing path passes the check and fails in the real
        // sync, which is why that row has error 0 but expects ENOENT.
        int refused;  // the path the disk refuses, -1 for none
        int error;
        int missing;  // the path that does not exist, -1 for none
        int expected;
    };
    const Case cases[] = {
        {"all synced", -1, 0, -1, 0},
        {"an I/O error on one of many", 7, EIO, -1, EIO},
        {"a full disk on the last", 19, ENOSPC, -1, ENOSPC},
        {"a file gone", -1, 0, 3, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QByteArray> paths = files(20);
        if (c.missing >= 0)
            paths[size_t(c.missing)] += "-gone";
        std::vector<QByteArray> offered;
        // The check sees each path before it is synced; 0 lets the real sync go ahead, anything
        // else is taken as its error.
        mk::setSyncCheck([&](const QByteArray& p, mk::SyncKind kind) {
            EXPECT_EQ(kind, mk::SyncKind::DataOnly);
            offered.push_back(p);
            // The path was just added, so size minus one is its index: on the eighth call 8 - 1
            // equals 7, and EIO is returned.
            return int(offered.size()) - 1 == c.refused ? c.error : 0;
        });
        EXPECT_EQ(mk::syncPaths(paths, mk::SyncKind::DataOnly), c.expected);
        // Holds for the failing rows as well: after path 7 is refused, the remaining twelve are
        // still offered.
        EXPECT_EQ(offered, paths) << "every path is tried, in order";
    }
    // The last check refers to variables of the finished loop, so it must be gone before the next
    // sync.
    mk::setSyncCheck({});
    EXPECT_EQ(mk::syncPaths({}, mk::SyncKind::Full), 0);
    EXPECT_EQ(mk::syncPaths(files(3), mk::SyncKind::Full), 0);
}

TEST_F(FileSyncTest, SyncFolderReturnsAFailure)
{
    const QString folder = tmp.path() + u'/';
    EXPECT_EQ(mk::syncFolder(folder), 0);
    EXPECT_EQ(mk::syncFolder(folder + QStringLiteral("gone/")), ENOENT);
    QByteArray offered;
    // The comma expression stores the path and then returns EIO, so one line both records and
    // refuses.
    mk::setSyncCheck([&](const QByteArray& p, mk::SyncKind) { return offered = p, EIO; });
    EXPECT_EQ(mk::syncFolder(folder), EIO);
    EXPECT_EQ(offered, QFile::encodeName(folder));
}

} // namespace
