// New files replacing old ones in a folder: the commit's order against kills
// and power cuts, on a folder that ignores letter case too, and the repair of
// a folder whose commit was cut short, whose list is read from a user's
// folder.
#include "card/FolderBatch.h"
#include "card/tests/CardFixture.h"
#include "card/tests/CaseFoldingFolder.h"
#include "card/tests/FolderCuts.h"
#include "store/Background.h"
#include "store/FileSync.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using mk::card::FolderBatch;
using mk::card::FolderRepair;
using mk::test::Contents;
using mk::test::contentsOf;
using mk::test::describe;
using mk::test::putContents;
using mk::test::withoutStaging;

namespace {

// Printable for the checks.
std::string text(QStringList list)
{
    list.sort();
    return list.join(u'\n').toStdString();
}

QStringList entries(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out << name + u'=' + (QFileInfo(folder + name).isFile() ? QString::fromUtf8(mk::test::readBytes(folder + name)) : QStringLiteral("?"));
    return out;
}

} // namespace

TEST(FolderBatchRepair, CarriesOutOnlyAWholeListOfTheBatchsOwnNames)
{
    struct Case {
        const char* name;
        QByteArray list;  // empty: none; "link": a link to a whole list; "fifo": a FIFO
        FolderRepair::Outcome outcome;
        QStringList left;  // without the list
    };
    // As the cut left the folder: the first rename was made, the others not.
    const QStringList asCut{"MSG_01.wav=new 1", "MSG_02.wav=old 2", "MSG_03.wav=old 3", "MSG_11.wav=old 11", "notes.txt=mine"};
    const QStringList staged{".part-MSG_02.wav=new 2", ".part-MSG_11.wav=new 11"};
    const QByteArray whole = "put MSG_01.wav\nput MSG_02.wav\nput MSG_11.wav\ndel MSG_03.wav\nend\n";
    const Case cases[] = {
        {"cut short after one rename", whole, FolderRepair::Done,
         {"MSG_01.wav=new 1", "MSG_02.wav=new 2", "MSG_11.wav=new 11", "notes.txt=mine"}},
        {"cut short while it was written", "put MSG_01.wav\nput MSG_02.wav\ndel MS", FolderRepair::Done, asCut},
        {"a user's file removed", "put MSG_02.wav\ndel notes.txt\nend\n", FolderRepair::SetAside, staged + asCut},
        {"a user's file, cut short", "put MSG_02.wav\ndel notes.txt\n", FolderRepair::SetAside, staged + asCut},
        {"a name put and removed", "put MSG_11.wav\ndel MSG_11.wav\nend\n", FolderRepair::SetAside, staged + asCut},
        {"a name outside the folder", "put MSG_02.wav\ndel ../MSG_04.wav\nend\n", FolderRepair::SetAside, staged + asCut},
        {"an unknown line", "put MSG_02.wav\nmove MSG_03.wav\nend\n", FolderRepair::SetAside, staged + asCut},
        {"a link to a whole list", "link", FolderRepair::SetAside, staged + asCut},
        {"a FIFO, not waited on", "fifo", FolderRepair::SetAside, staged + asCut},
        {"no list: nothing is touched", {}, FolderRepair::Done, staged + asCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        const QString folder = top.path() + QStringLiteral("/set/");
        QDir().mkpath(folder);
        mk::test::writeBytes(top.path() + QStringLiteral("/MSG_04.wav"), "mine 4");
        mk::test::writeBytes(folder + QStringLiteral("notes.txt"), "mine");
        mk::test::writeBytes(folder + QStringLiteral("MSG_01.wav"), "new 1");
        mk::test::writeBytes(folder + FolderBatch::stagingName(QStringLiteral("MSG_02.wav")), "new 2");
        mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
        mk::test::writeBytes(folder + QStringLiteral("MSG_03.wav"), "old 3");
        mk::test::writeBytes(folder + FolderBatch::stagingName(QStringLiteral("MSG_11.wav")), "new 11");
        mk::test::writeBytes(folder + QStringLiteral("MSG_11.wav"), "old 11");
        const QByteArray list = folder.toUtf8() + FolderBatch::listName().toUtf8();
        QString setAside = FolderBatch::setAsideName() + u'=' + QString::fromUtf8(c.list);
        if (c.list == "link") {
            mk::test::writeBytes(top.path() + QStringLiteral("/list"), whole);
            ASSERT_EQ(::symlink(QFile::encodeName(top.path() + QStringLiteral("/list")).constData(), list.constData()), 0);
            setAside = FolderBatch::setAsideName() + u'=' + QString::fromUtf8(whole);
        } else if (c.list == "fifo") {
            ASSERT_EQ(::mkfifo(list.constData(), 0600), 0);
            setAside = FolderBatch::setAsideName() + QStringLiteral("=?");
        } else if (!c.list.isEmpty()) {
            mk::test::writeBytes(folder + FolderBatch::listName(), c.list);
        }
        const FolderRepair r = FolderBatch::repair(folder);
        EXPECT_EQ(r.outcome, c.outcome);
        QStringList left = c.left;
        if (c.outcome == FolderRepair::SetAside) {
            left << setAside;
            EXPECT_EQ(r.file.toStdString(), (folder + FolderBatch::setAsideName()).toStdString());
        }
        EXPECT_EQ(text(entries(folder)), text(left));
        EXPECT_EQ(mk::test::readBytes(top.path() + QStringLiteral("/MSG_04.wav")), "mine 4");
        if (c.list == "link") {
            EXPECT_EQ(mk::test::readBytes(top.path() + QStringLiteral("/list")), whole);
        }
    }

    // A list set aside before keeps its name; the next goes beside it.
    QTemporaryDir top;
    const QString folder = top.path() + u'/';
    mk::test::writeBytes(folder + FolderBatch::setAsideName(), "first");
    mk::test::writeBytes(folder + FolderBatch::listName(), "second\n");
    EXPECT_EQ(FolderBatch::repair(folder).file.toStdString(),
              (folder + FolderBatch::setAsideName() + QStringLiteral("-2")).toStdString());
    EXPECT_EQ(text(entries(folder)), text({FolderBatch::setAsideName() + QStringLiteral("=first"),
                                           FolderBatch::setAsideName() + QStringLiteral("-2=second\n")}));
}

// A whole list whose rename fails stays for another try with its staging
// files, and a batch in the folder commits nothing over it.
TEST(FolderBatchRepair, AListThatCannotBeCarriedOutStaysForAnotherTry)
{
    QTemporaryDir top;
    const QString folder = top.path() + u'/';
    mk::test::writeBytes(folder + QStringLiteral("MSG_01.wav"), "old 1");
    mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
    mk::test::writeBytes(folder + FolderBatch::stagingName(QStringLiteral("MSG_01.wav")), "new 1");
    // A folder can not be renamed over a file.
    ASSERT_TRUE(QDir().mkpath(folder + FolderBatch::stagingName(QStringLiteral("MSG_02.wav"))));
    const QByteArray list = "put MSG_01.wav\nput MSG_02.wav\nend\n";
    mk::test::writeBytes(folder + FolderBatch::listName(), list);
    const FolderRepair r = FolderBatch::repair(folder);
    EXPECT_EQ(r.outcome, FolderRepair::Failed);
    EXPECT_EQ(r.error, ENOTDIR);
    EXPECT_EQ(r.file.toStdString(), (folder + FolderBatch::listName()).toStdString());
    EXPECT_EQ(text(entries(folder)), text({FolderBatch::listName() + u'=' + QString::fromUtf8(list), "MSG_01.wav=new 1",
                                           "MSG_02.wav=old 2"}));
    EXPECT_TRUE(QFileInfo(folder + FolderBatch::stagingName(QStringLiteral("MSG_02.wav"))).isDir());

    FolderBatch batch(folder);
    EXPECT_EQ(batch.repaired().outcome, FolderRepair::Failed);
    mk::test::writeBytes(batch.stage(QStringLiteral("MSG_03.wav")), "new 3");
    batch.keep(QStringLiteral("MSG_03.wav"));
    EXPECT_EQ(batch.commit(), ENOTDIR);
    EXPECT_EQ(mk::test::readBytes(folder + FolderBatch::listName()), list);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("MSG_03.wav")));
}

namespace {

// A folder as a read of every message finds it: an older set of more files,
// one message in another letter case (or all of them), the staging file of
// a read killed long ago.
Contents olderFolder(bool otherCases = false)
{
    Contents c;
    c.insert(QStringLiteral("CardData.pld"), "old card data");
    c.insert(QStringLiteral("Firmware.bin"), "old firmware");
    for (int ch = 1; ch <= 8; ++ch)
        c.insert(QString::fromLatin1(ch == 2 || otherCases ? "msg_%1.WAV" : "MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')),
                 "old " + QByteArray::number(ch));
    c.insert(FolderBatch::stagingName(QStringLiteral("MSG_07.wav")), "stale");
    return c;
}

// What the batch leaves: new card data and messages 1 to 5.
Contents newFolder()
{
    Contents c;
    c.insert(QStringLiteral("CardData.pld"), "new card data");
    for (int ch = 1; ch <= 5; ++ch)
        c.insert(QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')), "new " + QByteArray::number(ch));
    return c;
}

// The batch a read of the card into the folder makes. 0 or the errno.
int runBatch(const QString& folder)
{
    FolderBatch batch(folder);
    const Contents fresh = newFolder();
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        mk::test::writeBytes(batch.stage(it.key()), it.value());
        batch.keep(it.key());
    }
    batch.remove(QStringLiteral("Firmware.bin"));
    for (int ch = 6; ch <= 8; ++ch)
        batch.remove(QStringLiteral("MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')));
    return batch.commit();
}

// The syncs a whole batch makes.
int syncsOfABatch(const QString& folder, bool otherCases)
{
    putContents(folder, olderFolder(otherCases));
    int syncs = 0;
    mk::setSyncCheck([&](const QByteArray&, mk::SyncKind) { return ++syncs, 0; });
    EXPECT_EQ(runBatch(folder), 0);
    mk::setSyncCheck({});
    mk::waitForBackgroundWork();
    mk::test::CaseFoldingFolder::settle(folder);
    EXPECT_EQ(describe(contentsOf(folder)).toStdString(), describe(newFolder()).toStdString()) << "the old files the new set has no place for are gone";
    return syncs;
}

// The batch into `folder` killed (SIGKILL) before its commit and at each of
// its syncs: after the repair each leaves the whole old set or the whole new
// one. What each run left ("sync 3: new").
QStringList killedBatches(const QString& folder, bool otherCases)
{
    const int syncs = syncsOfABatch(folder, otherCases);
    const Contents old = withoutStaging(olderFolder(otherCases)), fresh = newFolder();
    QStringList left;
    for (int at = 0; at <= syncs; ++at) {
        SCOPED_TRACE(at);
        putContents(folder, olderFolder(otherCases));
        // A child must not inherit threads of the background owner.
        mk::waitForBackgroundWork();
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork";
            return left;
        }
        if (child == 0) {
            if (at == 0) {
                // Killed with every file staged, before the commit.
                FolderBatch batch(folder);
                for (auto it = fresh.begin(); it != fresh.end(); ++it)
                    mk::test::writeBytes(batch.stage(it.key()), it.value());
                ::raise(SIGKILL);
            }
            int s = 0;
            mk::setSyncCheck([&](const QByteArray&, mk::SyncKind) {
                if (++s == at)
                    ::raise(SIGKILL);
                return 0;
            });
            ::_exit(runBatch(folder));
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        mk::test::CaseFoldingFolder::settle(folder);
        EXPECT_EQ(FolderBatch::repair(folder).outcome, FolderRepair::Done);
        mk::waitForBackgroundWork();
        mk::test::CaseFoldingFolder::settle(folder);
        const Contents now = withoutStaging(contentsOf(folder));
        EXPECT_TRUE(now == old || now == fresh) << describe(now).toStdString();
        left << QStringLiteral("%1 %2: %3")
                    .arg(at ? QStringLiteral("sync") : QStringLiteral("before the commit"))
                    .arg(at)
                    .arg(now == old ? QStringLiteral("old") : now == fresh ? QStringLiteral("new") : QStringLiteral("neither"));
    }
    // The next batch finishes with the new set and no staging file.
    EXPECT_EQ(runBatch(folder), 0);
    mk::waitForBackgroundWork();
    mk::test::CaseFoldingFolder::settle(folder);
    EXPECT_TRUE(contentsOf(folder) == fresh) << describe(contentsOf(folder)).toStdString();
    return left;
}

} // namespace

TEST(FolderBatchCommit, KilledAnywhereLeavesTheWholeOldSetOrTheWholeNewOne)
{
    QTemporaryDir top;
    const QStringList left = killedBatches(top.path() + QStringLiteral("/set/"), false);
    EXPECT_FALSE(left.filter(QStringLiteral(": old")).isEmpty()) << left.join(u'\n').toStdString();
    EXPECT_FALSE(left.filter(QStringLiteral(": new")).isEmpty())
        << "a kill once the commit's list is on the disk leaves the new set";
}

// A batch that reports success is on the disk: a power cut before any of its
// syncs leaves, after the repair, the whole old set or the whole new one; one
// right after it leaves the new set as it stands, with no repair.
TEST(FolderBatchCommit, APowerCutAtAnyMomentLeavesTheWholeOldSetOrTheWholeNewOne)
{
    QTemporaryDir top;
    const QString folder = top.path() + QStringLiteral("/set/");
    putContents(folder, olderFolder());
    mk::test::PowerCuts cuts(folder, top.path() + QStringLiteral("/cut/"), withoutStaging(olderFolder()), newFolder());
    mk::setSyncCheck([&](const QByteArray& p, mk::SyncKind kind) { return cuts.check(p, kind); });
    const int r = runBatch(folder);
    mk::setSyncCheck({});
    ASSERT_EQ(r, 0);
    EXPECT_EQ(contentsOf(folder), newFolder());
    EXPECT_EQ(cuts.problems, QStringList()) << cuts.problems.join(u'\n').toStdString();
    EXPECT_TRUE(cuts.lost(cuts.durable) == newFolder())
        << "a power cut right after the success leaves " << describe(cuts.lost(cuts.durable)).toStdString();
}

// On a folder that ignores letter case (an exFAT stick, through FUSE on a
// loop device) whose old files are in other letter cases: an old name that
// now leads to the new file is not removed, whole or killed anywhere.
TEST(FolderBatchCommit, OnAFolderThatIgnoresLetterCaseNoNewFileIsRemoved)
{
    QTemporaryDir top;
    const mk::test::CaseFoldingFolder stick(top.path());
    if (!stick.skipReason().isEmpty())
        GTEST_SKIP() << stick.skipReason().toStdString();
    const QString folder = stick.root() + QStringLiteral("set/");
    const QStringList left = killedBatches(folder, true);
    EXPECT_FALSE(left.filter(QStringLiteral(": old")).isEmpty()) << left.join(u'\n').toStdString();
    EXPECT_FALSE(left.filter(QStringLiteral(": new")).isEmpty()) << left.join(u'\n').toStdString();
    RecordProperty("killed", left.join(QStringLiteral(", ")).toStdString());
}
