// A printer's document is drawn into a job file of the temporary folder.
// A process ended by a signal mid-document removes it; one that was killed
// cannot, and the next start removes what it left, but never the file of
// a copy still drawing. Real processes, each with its own document.
#include "print/PageSinks.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class PrintJobFiles : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QByteArray savedTmp = qgetenv("TMPDIR");

    void SetUp() override { qputenv("TMPDIR", QFile::encodeName(tmp.path())); }
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    QStringList jobFiles() const
    {
        return QDir(tmp.path()).entryList({QLatin1String(mk::print::kPrintJobFilePrefix) + QStringLiteral("*.job")},
                                          QDir::Files);
    }
    // A process in the middle of a document.
    std::unique_ptr<QProcess> drawing()
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(PRINT_JOB_HELPER), {});
        EXPECT_TRUE(p->waitForReadyRead(30000)) << "the helper never began its document";
        EXPECT_EQ(p->readAll().trimmed(), QByteArray("drawing"));
        return p;
    }
    static void end(QProcess& p, int signal)
    {
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(30000));
    }
};

} // namespace

TEST_F(PrintJobFiles, TheEndOnASignalRemovesTheDocumentBeingDrawn)
{
    const auto p = drawing();
    ASSERT_EQ(jobFiles().size(), 1);
    end(*p, SIGTERM);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(jobFiles(), QStringList());
}

TEST_F(PrintJobFiles, AStartRemovesWhatAKilledRunLeftButNotTheFileOfARunningCopy)
{
    const auto killed = drawing();
    const QStringList left = jobFiles();
    ASSERT_EQ(left.size(), 1);
    end(*killed, SIGKILL);
    EXPECT_EQ(jobFiles(), left) << "a killed process cannot remove its file";

    const auto running = drawing();
    const QStringList both = jobFiles();
    ASSERT_EQ(both.size(), 2);
    QStringList its = both;
    its.removeOne(left[0]);

    EXPECT_EQ(mk::print::removeLeftJobFiles(), 1);
    EXPECT_EQ(jobFiles(), its);

    end(*running, SIGTERM);
    EXPECT_EQ(jobFiles(), QStringList());
}
