// A printer's document is drawn into a job file of the temporary folder.
// A process ended by a signal mid-document removes it; one that was killed
// cannot, and the next start removes what it left, but never the file of
// a copy still drawing. Real processes, each with its own document.
#include "print/PageSinks.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

class PrintJobFiles : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QByteArray savedTmp = qgetenv("TMPDIR");

    void SetUp() override { qputenv("TMPDIR", QFile::encodeName(tmp.path())); }
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    // The job files in the temporary folder, blank-separated.
    std::string jobFiles() const
    {
        return QDir(tmp.path())
            .entryList({QLatin1String(mk::print::kPrintJobFilePrefix) + QStringLiteral("*.job")}, QDir::Files)
            .join(u' ')
            .toStdString();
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
    ASSERT_NE(jobFiles(), "");
    end(*p, SIGTERM);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(jobFiles(), "");
}

TEST_F(PrintJobFiles, AStartRemovesWhatAKilledRunLeftButNotTheFileOfARunningCopy)
{
    const auto killed = drawing();
    const std::string left = jobFiles();
    ASSERT_NE(left, "");
    end(*killed, SIGKILL);
    EXPECT_EQ(jobFiles(), left) << "a killed process cannot remove its file";

    const auto running = drawing();
    const std::string both = jobFiles();
    ASSERT_EQ(std::count(both.begin(), both.end(), ' '), 1) << both;
    std::string its = both;
    its.erase(its.find(left), left.size());
    its.erase(its.find(' '), 1);

    EXPECT_EQ(mk::print::removeLeftJobFiles(), 1);
    EXPECT_EQ(jobFiles(), its);

    end(*running, SIGTERM);
    EXPECT_EQ(jobFiles(), "");
}
