// The print run on a print server of the test's own (CupsServer): what a
// queue with the generic PostScript driver makes of every list, beside
// what a raw queue receives.
#include "store/tests/NewSetFixture.h"
#include "print/PageSinks.h"
#include "print/PrintRun.h"
#include "print/tests/CupsServer.h"
#include "print/tests/PdfText.h"
#include "store/Numbers.h"
#include "store/SettingState.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace mk::print;

namespace {

// One printed page as a sheet of dots: its size, the box around what is
// printed on it and how much is printed.
struct Sheet {
    QSize size;
    QRect box;
    qint64 ink = 0;
};

// Every page of a PDF or PostScript file, rendered at 24 dpi.
QList<Sheet> sheets(const QString& file, const QString& scratch)
{
    QDir().mkpath(scratch);
    int rc = -1;
    mk::test::runTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                             QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pgmraw"),
                                             QStringLiteral("-r24"), QStringLiteral("-o"), scratch + QStringLiteral("/%03d.pgm"), file},
                      &rc);
    QList<Sheet> pages;
    if (rc != 0)
        return pages;
    for (const QString& name : QDir(scratch).entryList({QStringLiteral("*.pgm")}, QDir::Files, QDir::Name)) {
        const QImage image(scratch + u'/' + name);
        Sheet s;
        s.size = image.size();
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++s.ink;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        s.box = QRect(QPoint(left, top), QPoint(right, bottom));
        pages << s;
    }
    return pages;
}

class PrintServerRun : public mk::test::NewSetFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureGuiApp(); }
    void SetUp() override
    {
        NewSetFixture::SetUp();
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << "no print server of our own: " << why.toStdString();
        ASSERT_TRUE(server.addRawQueue(QStringLiteral("praw"), &why)) << why.toStdString();
        ASSERT_TRUE(server.addDriverQueue(QStringLiteral("pps"), &why)) << why.toStdString();
        printers = SystemPrinters::load(&why);
        ASSERT_NE(printers, nullptr) << why.toStdString();
        e.currentFile = [] { return QStringLiteral("/data/テスト.mkp"); };
        e.pumpEvents = [] {};
        e.pfnsSetPaperSize(9, 0, 0);
    }
    RunEnd print(std::int16_t mode, const QString& printer)
    {
        e.clearCancel();
        auto sink = printers->sinkFor(printer);
        RunChoices c;
        c.printMode = mode;
        c.firstObject = false;
        return runPrint(e, *sink, c, 0, false);
    }

    // The boxes the run showed, for a failure's message.
    std::string boxes() const
    {
        QStringList all;
        for (const mk::MsgBoxRequest& b : ui.shown)
            all << QStringLiteral("[%1] %2").arg(b.number).arg(b.text);
        return all.join(u'\n').toStdString();
    }

    mk::test::CupsServer server;
    std::unique_ptr<SystemPrinters> printers;
    Engine e;
};

} // namespace

TEST_F(PrintServerRun, EveryListIsWholeAndInItsOrientationOnADriverQueue)
{
    gfTimer = true;   // the schedule lists, the annual calendar among them
    ASSERT_EQ(print(mk::printmode::All, QStringLiteral("praw")), RunEnd::Printed) << boxes();
    ASSERT_EQ(print(mk::printmode::All, QStringLiteral("pps")), RunEnd::Printed) << boxes();
    const QStringList raw = server.received(QStringLiteral("praw"));
    const QStringList driven = server.received(QStringLiteral("pps"));
    ASSERT_GE(raw.size(), 3) << server.log().toStdString();
    ASSERT_EQ(driven.size(), raw.size()) << server.log().toStdString();
    QTemporaryDir scratch;
    int landscapeLists = 0;
    for (int i = 0; i < raw.size(); ++i) {
        // The raw queue received the document itself.
        SCOPED_TRACE(mk::test::pdfText(raw[i], 1).section(u'\n', 0, 0).simplified().toStdString());
        const QList<Sheet> sent = sheets(raw[i], scratch.filePath(QStringLiteral("raw%1").arg(i)));
        ASSERT_FALSE(sent.isEmpty());
        const bool landscape = sent[0].size.width() > sent[0].size.height();
        landscapeLists += landscape ? 1 : 0;

        // The driver made PostScript of it: a landscape page may come on
        // upright paper, turned, but every page is whole, as large as sent.
        const QList<Sheet> printed = sheets(driven[i], scratch.filePath(QStringLiteral("ps%1").arg(i)));
        ASSERT_EQ(printed.size(), sent.size());
        for (int page = 0; page < sent.size(); ++page) {
            SCOPED_TRACE(page + 1);
            const Sheet& want = sent[page];
            const Sheet& got = printed[page];
            const bool turned = got.size != want.size;
            ASSERT_EQ(got.size, turned ? want.size.transposed() : want.size);
            const QSize box = turned ? want.box.size().transposed() : want.box.size();
            const int slack = std::max(want.size.width(), want.size.height()) / 30;
            EXPECT_NEAR(got.box.width(), box.width(), slack) << "cut or turned wrongly";
            EXPECT_NEAR(got.box.height(), box.height(), slack) << "cut or turned wrongly";
            // Turned text takes its dots a little differently; a cut loses a third.
            EXPECT_GE(got.ink, want.ink * 85 / 100) << "part of the page is missing";
        }
    }
    EXPECT_EQ(landscapeLists, 2) << "the message list and the annual calendar";
}
