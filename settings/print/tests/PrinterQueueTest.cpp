// A printer of the system with a stand-in for its print queue: a document
// reaches the queue as one job once it is complete, and a cancelled one
// never does.
#include "store/tests/NewSetFixture.h"
#include "print/PageSinks.h"
#include "print/PrintRun.h"
#include "print/tests/PdfText.h"
#include "store/Numbers.h"

#include <QDir>
#include <QTemporaryDir>

using namespace mk::print;

namespace {

// The queue a printer hands its jobs to: keeps what each job printed.
class RecordingQueue : public PrintQueue {
public:
    struct Job {
        int pages;
        QString text;
    };
    std::vector<Job> jobs;
    QString submit(const PrintJob& job) override
    {
        jobs.push_back({mk::test::pdfPages(job.file), mk::test::pdfText(job.file)});
        return {};
    }
};

class PrinterQueueTest : public mk::test::NewSetFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureGuiApp(); }
    void SetUp() override
    {
        NewSetFixture::SetUp();
        // The printer's document files go here, so that what is left is seen.
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(spool.path()));
        QString why;
        printers = SystemPrinters::load(&why, &queue);
        ASSERT_NE(printers, nullptr) << why.toStdString();
        e.currentFile = [] { return QStringLiteral("/data/テスト.mkp"); };
        e.pfnsSetPaperSize(9, 0, 0);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", savedTmp);
        NewSetFixture::TearDown();
    }
    // Runs a print mode on a printer stand-in; cancels at the cancelAt-th
    // page shown (0: never).
    RunEnd print(std::int16_t mode, int cancelAt)
    {
        int shown = 0;
        e.clearCancel();
        e.pumpEvents = [&] {
            if (++shown == cancelAt)
                e.psbCancelPrint();
        };
        auto sink = printers->sinkForName(QStringLiteral("MK586ENL stand-in"));
        RunChoices c;
        c.printMode = mode;
        c.firstObject = false;
        const RunEnd end = runPrint(e, *sink, c, 0, false);
        pagesShown = shown;
        return end;
    }
    QStringList leftInSpool() const { return QDir(spool.path()).entryList(QDir::Files); }

    QTemporaryDir spool;
    QByteArray savedTmp;
    RecordingQueue queue;
    std::unique_ptr<SystemPrinters> printers;
    Engine e;
    int pagesShown = 0;
};

} // namespace

TEST_F(PrinterQueueTest, ACancelledDocumentNeverReachesTheQueue)
{
    ASSERT_EQ(print(mk::printmode::Messages, 0), RunEnd::Printed);
    ASSERT_EQ(queue.jobs.size(), 1u);
    const int pages = queue.jobs[0].pages;
    ASSERT_GE(pages, 2) << "the fixture needs a list of several pages";
    EXPECT_TRUE(queue.jobs[0].text.contains(QStringLiteral("メッセージ一覧")));
    EXPECT_EQ(leftInSpool(), QStringList());

    // 中止 after the first page, and on the last page.
    for (const int at : {1, pages}) {
        SCOPED_TRACE(at);
        queue.jobs.clear();
        EXPECT_EQ(print(mk::printmode::Messages, at), RunEnd::Cancelled);
        EXPECT_TRUE(queue.jobs.empty()) << queue.jobs.size() << " job(s) reached the queue";
        EXPECT_EQ(leftInSpool(), QStringList());
    }
}

TEST_F(PrinterQueueTest, ACancelledBatchKeepsTheListsAlreadyPrinted)
{
    ASSERT_EQ(print(mk::printmode::All, 0), RunEnd::Printed);
    const std::vector<RecordingQueue::Job> whole = queue.jobs;
    ASSERT_GE(whole.size(), 2u);

    // 中止 on the first page of the second list: the first one is printed.
    queue.jobs.clear();
    EXPECT_EQ(print(mk::printmode::All, whole[0].pages + 1), RunEnd::Cancelled);
    ASSERT_EQ(queue.jobs.size(), 1u);
    EXPECT_EQ(queue.jobs[0].text, whole[0].text);
    EXPECT_EQ(leftInSpool(), QStringList());
}
