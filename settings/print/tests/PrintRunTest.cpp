// The run on a new settings set: the settings list through the
// command-line renderer, the test page, the batch, and how cancels and
// failures end a run.
#include "store/tests/NewSetFixture.h"
#include "print/PageSinks.h"
#include "print/tests/PdfText.h"
#include "print/PrintRun.h"
#include "print/RenderInput.h"

#include "store/Clock.h"
#include "editors/GroupStepStore.h"
#include "store/SettingState.h"

#include <algorithm>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace mk::print;

namespace {

// Runs lists in two ways on the settings set of the base fixture: run() calls runPrint in this
// process with the PDF sink, and render() starts the command-line program on a project file made
// from the same database. Both write into the folder out.
class PrintRunTest : public mk::test::NewSetFixture {
protected:
    static void SetUpTestSuite() { mk::test::ensureGuiApp(); }
    QTemporaryDir out;
    Engine e;
    // The number is padded to two digits, giving doc-01.pdf, so that a listing by name keeps the
    // order of the documents.
    PdfSink pdf{[this](int n) { return out.filePath(QStringLiteral("doc-%1.pdf").arg(n, 2, 10, QChar(u'0'))); }};

    void SetUp() override
    {
        NewSetFixture::SetUp();
        // The header takes its file name from here; no such file has to exist.
        e.currentFile = [] { return QStringLiteral("/data/テスト.mkp"); };
        e.pfnsSetPaperSize(9, 0, 0);
    }
    // Stands in for the print dialog: the choices carry the margins and the line width as the
    // texts of its entry fields, left margin first and line width last. The final arguments of
    // runPrint ask for no preview page and no preview.
    RunEnd run(std::int16_t mode, int no = 0, bool first = true, QString orientation = kPortrait)
    {
        RunChoices c;
        c.printMode = mode;
        c.printNo = no;
        c.firstObject = first;
        c.orientation = orientation;
        c.entryTexts = {QStringLiteral("25"), QStringLiteral("15"), QStringLiteral("15"), QStringLiteral("15"),
                        QStringLiteral("4")};
        return runPrint(e, pdf, c, 0, false);
    }
    // Lists everything in the output folder, which includes project files that projectFile put
    // there. Tests that expect no output therefore compare with the project's own name.
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files); }

    // The working database as a project file: a 48-byte header, then the database.
    QString projectFile(const QString& name)
    {
        // Closed first so that the file on disk holds all changes before it is copied byte by
        // byte, and opened again below because the test goes on using the database. Changes made
        // after this call are not in the project file.
        gdbData.close();
        QFile db(gsAppPath + mk::kWorkDbName);
        EXPECT_TRUE(db.open(QIODevice::ReadOnly));
        const QString path = out.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The header is only blanks here, and the renderer still reads such a file.
        f.write(QByteArray(48, ' '));
        f.write(db.readAll());
        f.close();
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        return path;
    }
    // Runs the command-line renderer; returns the files it wrote.
    QStringList render(const QStringList& args, int* rc = nullptr)
    {
        // The program prints the path of each file it wrote on a line of its own. The master
        // option goes first, so args can end with the project and the output prefix.
        const QString s = mk::test::runTool(QStringLiteral(MKPRINT_BIN),
                                            QStringList{QStringLiteral("--master"),
                                                        QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat")}
                                                + args,
                                            rc);
        return s.split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST_F(PrintRunTest, SettingsListThroughTheCommandLineRenderer)
{
    const QString project = projectFile(QStringLiteral("設定ファイル.mkp"));
    const QString prefix = out.filePath(QStringLiteral("line"));
    // Starts at a value that is not success, so a status that was never filled in fails the check.
    int rc = -1;
    QStringList written = render({QStringLiteral("--mode"), QStringLiteral("3"), project, prefix}, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(written, QStringList{prefix + QStringLiteral("-01.pdf")});
    EXPECT_EQ(mk::test::pdfPages(written[0]), 1);
    const QString text = mk::test::pdfText(written[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("設定一覧")));
    EXPECT_TRUE(text.contains(QStringLiteral("ファイル名：設定ファイル.mkp")));
    // Only the form of the date is checked: the renderer is a separate process with its own clock,
    // which a time fixed in this one does not reach.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("印刷日時 \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d"))));
    EXPECT_TRUE(text.contains(QStringLiteral("回線設定")));
    EXPECT_TRUE(text.contains(QStringLiteral("1／1")));
    EXPECT_FALSE(text.contains(QStringLiteral("選択転送設定")));
    // Service items (orders above 100) only when the editor asks for them.
    EXPECT_FALSE(text.contains(QStringLiteral("ＰＢ検出レベル")));
    // For mode 3, number 1 is what asks for the service items.
    written = render({QStringLiteral("--mode"), QStringLiteral("3"), QStringLiteral("--no"), QStringLiteral("1"),
                      project, out.filePath(QStringLiteral("svc"))});
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(mk::test::pdfText(written[0]).contains(QStringLiteral("ＰＢ検出レベル")));
}

// Without service mode the four sections fit on one page. With the service items and the
// installation test section the list needs a second page, which repeats the title and counts on to
// 2／2.
TEST_F(PrintRunTest, AllSectionsGoOnOnASecondPageUnderTheSameHeader)
{
    const QString project = projectFile(QStringLiteral("a.mkp"));
    QStringList written = render({QStringLiteral("--mode"), QStringLiteral("4"), QStringLiteral("--all"), project,
                                  out.filePath(QStringLiteral("all"))});
    ASSERT_EQ(written.size(), 1);
    QString text = mk::test::pdfText(written[0]);
    EXPECT_EQ(mk::test::pdfPages(written[0]), 1);
    for (const char16_t* s : {u"回線設定", u"選択転送設定", u"ツリー転送設定", u"応答専用設定"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(s))) << QString::fromUtf16(s).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("工事試験設定")));   // only in service mode

    written = render({QStringLiteral("--mode"), QStringLiteral("4"), QStringLiteral("--all"), QStringLiteral("--no"),
                      QStringLiteral("1"), QStringLiteral("--service"), project, out.filePath(QStringLiteral("svc"))});
    ASSERT_EQ(written.size(), 1);
    ASSERT_EQ(mk::test::pdfPages(written[0]), 2);
    const QString page2 = mk::test::pdfText(written[0], 2);
    EXPECT_TRUE(page2.contains(QStringLiteral("設定一覧")));
    EXPECT_TRUE(page2.contains(QStringLiteral("工事試験設定")));
    EXPECT_TRUE(page2.contains(QStringLiteral("2／2")));
    // Page 1 already names the total, so the pages must be counted before the first one is drawn.
    EXPECT_TRUE(mk::test::pdfText(written[0], 1).contains(QStringLiteral("1／2")));
}

// Two changes to the set decide which lists the batch contains: the selection transfer is switched
// on, which brings its settings list and its own list, and group 2 is marked as registered, which
// shows up there as pattern Ａ２.
TEST_F(PrintRunTest, RendererPrintsEveryListOfTheBatchAsItsOwnFile)
{
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 202"));   // selection transfer on
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1 WHERE fldGroupNo = 2"));
    const QString project = projectFile(QStringLiteral("batch.mkp"));
    int rc = -1;
    const QStringList written = render({QStringLiteral("--mode"), QStringLiteral("1"), project,
                                        out.filePath(QStringLiteral("batch"))},
                                       &rc);
    ASSERT_EQ(rc, 0);
    QStringList titles;
    // The title is the first word of the first line; what follows the blank in that line belongs
    // to the rest of the header.
    for (const QString& f : written)
        titles << mk::test::pdfText(f).section(u'\n', 0, 0).section(u' ', 0, 0);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("設定一覧"), QStringLiteral("設定一覧"), QStringLiteral("選択転送一覧"),
                                   QStringLiteral("転送先一覧"), QStringLiteral("メッセージ一覧")}));
    // Each document carries its list's name (what a print queue shows).
    QStringList names;
    // Takes what follows "Title:" in the output of pdfinfo, up to the end of that line.
    for (const QString& f : written)
        names << mk::test::runTool(QStringLiteral("pdfinfo"), {f}).section(QStringLiteral("Title:"), 1).section(u'\n', 0, 0).trimmed();
    EXPECT_EQ(names, titles);
    EXPECT_TRUE(mk::test::pdfText(written.value(2)).contains(QStringLiteral("登録パターン Ａ２")));
    // value() gives an empty name when there are too few files, so a short batch fails here
    // instead of ending the test program.
    EXPECT_EQ(mk::test::pdfPages(written.value(4)), 9);
}

// A mark shows that some step dials the destination. The three parts check that the printed marks
// come from the steps themselves, whatever the stored fldUse column says.
TEST_F(PrintRunTest, DestinationUseMarksFollowTheSteps)
{
    const auto tel = [](const char* name, const char* number) {
        TelData t;
        t.Comment = QString::fromUtf8(name);
        t.Telephone = QString::fromUtf8(number);
        t.TelType = 1;
        return t;
    };
    // Counts the circles in the printed list, one for each destination in use.
    const auto marks = [](const QString& pdfFile) { return mk::test::pdfText(pdfFile).count(QStringLiteral("○")); };
    // Registered from the group editor, which leaves the marks alone.
    mk::gs::GroupStepStore store;
    ASSERT_TRUE(store.registerStep(1, 1, false, false, tel("総務", "201"), 0, 0).stored);
    ASSERT_TRUE(store.registerStep(1, 2, false, false, tel("経理", "202"), 0, 0).stored);
    // The same destination as step 1 of group 1. Three steps thus use two destinations, and the
    // list must show two marks, not three.
    ASSERT_TRUE(store.registerStep(2, 1, false, false, tel("総務", "201"), 0, 0).stored);
    ASSERT_EQ(run(21), RunEnd::Printed);
    EXPECT_EQ(marks(pdf.written().last()), 2);

    // The renderer's checked copy of a file saved with the marks unset.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldUse = 0"));
    // All marks were just cleared in the database, yet the renderer has to find the two
    // destinations again from the steps.
    const QStringList written = render({QStringLiteral("--mode"), QStringLiteral("21"),
                                        projectFile(QStringLiteral("stale.mkp")), out.filePath(QStringLiteral("tel"))});
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(marks(written[0]), 2);

    // 選択転送の削除: no step dials them any more.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldUse = 1 WHERE fldTelNo IN (1, 2)"));
    ASSERT_TRUE(store.deleteAll(1));
    ASSERT_TRUE(store.deleteAll(2));
    ASSERT_EQ(run(21), RunEnd::Printed);
    EXPECT_EQ(marks(pdf.written().last()), 0);
}

TEST_F(PrintRunTest, RendererRefusesInputThatIsNoSettingsSet)
{
    const QString bad = out.filePath(QStringLiteral("bad.mkp"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The right signature behind a 48-byte header, followed by rubbish. The length 24 is given
    // because the text contains a zero byte, at which it would otherwise be cut; it counts the
    // closing zero as well.
    f.write(QByteArray(48, ' ') + QByteArray("SQLite format 3\0garbage", 24));
    f.close();
    // Starts at 0 so that the expected 1 can only come from the renderer.
    int rc = 0;
    EXPECT_TRUE(render({bad, out.filePath(QStringLiteral("x"))}, &rc).isEmpty());
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(files(), QStringList{QStringLiteral("bad.mkp")});
}

// Covers numbers between and beyond the known modes and a text that is no number. Mode 16 is
// refused here too, although runPrint answers it with a message of its own.
TEST_F(PrintRunTest, RendererNamesTheModesForAModeItDoesNotKnow)
{
    const QString project = projectFile(QStringLiteral("m.mkp"));
    for (const char* mode : {"8", "2", "16", "28", "120", "x"}) {
        SCOPED_TRACE(mode);
        int rc = 0;
        QString err;
        const QString printed = mk::test::runTool(
            QStringLiteral(MKPRINT_BIN),
            {QStringLiteral("--master"), QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), QStringLiteral("--mode"),
             QString::fromUtf8(mode), project, out.filePath(QStringLiteral("m"))},
            &rc, &err);
        EXPECT_EQ(rc, 2);   // a usage error, as a wrong argument count
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_TRUE(err.contains(QStringLiteral("1 all lists, 3-7 settings"))) << err.toStdString();
    }
    // A refused mode must not leave an output file behind; the project itself is the only file.
    EXPECT_EQ(files(), QStringList{QStringLiteral("m.mkp")});
}

// The exit status tells the causes apart: 1 when the output cannot be written, 2 for a wrong
// option value, 3 when the list has no content. In each case the error text has to name the value,
// range or file concerned, and nothing is printed on standard output.
TEST_F(PrintRunTest, RendererNamesWhatStopsItAndPrintsTheTestPageEntries)
{
    const QString project = projectFile(QStringLiteral("r.mkp"));
    const QString master = QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat");
    struct Case {
        const char* name;
        QStringList args;
        int rc;
        QString named;   // what the error must name
    };
    // The folder is never created, so opening the first output file, missing/x-01.pdf, fails.
    const QString missing = out.filePath(QStringLiteral("missing/x"));
    const std::vector<Case> cases = {
        {"missing output folder", {project, missing}, 1, missing + QStringLiteral("-01.pdf: ")},   // and the reason
        {"reversed years", {QStringLiteral("--mode"), QStringLiteral("18"), QStringLiteral("--years"),
                            QStringLiteral("2030-2026"), project, out.filePath(QStringLiteral("y"))}, 2,
         QStringLiteral("2030-2026")},
        {"years that are no numbers", {QStringLiteral("--years"), QStringLiteral("2026-x"), project,
                                       out.filePath(QStringLiteral("y"))}, 2, QStringLiteral("2026-x")},
        // The dialog's ranges hold on the command line too.
        {"a margin above 30", {QStringLiteral("--margins"), QStringLiteral("50,15,15,15"), project,
                               out.filePath(QStringLiteral("m"))}, 2, QStringLiteral("1-30")},
        {"a margin of 0", {QStringLiteral("--margins"), QStringLiteral("25,0,15,15"), project,
                           out.filePath(QStringLiteral("m"))}, 2, QStringLiteral("1-30")},
        {"a margin that is no number", {QStringLiteral("--margins"), QStringLiteral("25,x,15,15"), project,
                                        out.filePath(QStringLiteral("m"))}, 2, QStringLiteral("25,x,15,15")},
        {"a line width above 5", {QStringLiteral("--line"), QStringLiteral("9"), project,
                                  out.filePath(QStringLiteral("l"))}, 2, QStringLiteral("1-5")},
        {"a line width of 0", {QStringLiteral("--line"), QStringLiteral("0"), project,
                               out.filePath(QStringLiteral("l"))}, 2, QStringLiteral("1-5")},
        // A set without card information: a status of its own, not a printed list's 0.
        {"nothing to print", {QStringLiteral("--mode"), QStringLiteral("27"), project,
                              out.filePath(QStringLiteral("c"))}, 3, QStringLiteral("nothing to print")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rc = 0;
        QString err;
        const QString printed =
            mk::test::runTool(QStringLiteral(MKPRINT_BIN), QStringList{QStringLiteral("--master"), master} + c.args, &rc, &err);
        EXPECT_EQ(rc, c.rc);
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
        // The renderer has to report the failure in its own words, without warnings from Qt's
        // painter for a device that could not be opened.
        EXPECT_FALSE(err.contains(QStringLiteral("QPainter"))) << err.toStdString();
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("r.mkp")});

    // The test page shows the margins and line width the run was given.
    int rc = -1;
    // Four different margins show that none are exchanged. The option takes left, top, right,
    // bottom, while the page prints left, right, top, bottom: 20,10,12,14 appears as 20, 12, 10,
    // 14.
    const QStringList written = render({QStringLiteral("--mode"), QStringLiteral("0"), QStringLiteral("--margins"),
                                        QStringLiteral("20,10,12,14"), QStringLiteral("--line"), QStringLiteral("3"),
                                        project, out.filePath(QStringLiteral("t"))},
                                       &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(mk::test::pdfText(written[0]).contains(QRegularExpression(
        QStringLiteral("左余白：20\\s+右余白：12\\s+上余白：10\\s+下余白：14\\s+罫線幅：3"))));
}

// A FIFO named as the input is refused at once instead of waiting for a
// writer that never comes.
TEST_F(PrintRunTest, RendererRefusesAFifoAsItsInputWithoutWaiting)
{
    // The FIFO gets a folder of its own, so the output folder can be expected to be empty at the
    // end.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("set.mkp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Started directly and not through runTool, whose wait of a minute is too long here and which
    // does not report that the time ran out.
    QProcess p;
    p.start(QStringLiteral(MKPRINT_BIN), {QStringLiteral("--master"), QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), fifo,
                                          out.filePath(QStringLiteral("f"))});
    if (!p.waitForFinished(10000)) {
        // A renderer that hangs on the FIFO would not end by itself, so it is killed and waited
        // for before the test fails.
        p.kill();
        p.waitForFinished();
        FAIL() << "mkprint still waits on a FIFO as its input after 10 s";
    }
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot read ") + fifo)) << err.toStdString();
    EXPECT_TRUE(files().isEmpty());
}

// In portrait the page holds the settings list, the margins and the printer's properties together;
// in landscape the properties end after the first one.
TEST_F(PrintRunTest, TestPageListsThePrinterBelowTheSettings)
{
    ASSERT_EQ(run(0), RunEnd::Printed);
    ASSERT_EQ(pdf.written().size(), 1);
    // The whole line-settings list with its service items leaves no room
    // for all 44 properties in one column: they stay on the list's sheet,
    // clear of its footer.
    QString text = mk::test::pdfText(pdf.written()[0]);
    EXPECT_EQ(mk::test::pdfPages(pdf.written()[0]), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("設定一覧")));
    EXPECT_TRUE(text.contains(QStringLiteral("ＰＢ検出レベル")));
    // Patterns allow any run of blanks between name and value because pdftotext pads the columns
    // to keep the layout. The lambda refers to text, so it always searches the page read last.
    const auto has = [&text](const char* pattern) {
        return text.contains(QRegularExpression(QString::fromUtf8(pattern)));
    };
    EXPECT_TRUE(has("左余白：25\\s+右余白：15\\s+上余白：15\\s+下余白：15\\s+罫線幅：4"));
    EXPECT_TRUE(has("DeviceName\\s+PDF"));
    // 9 is the paper code set in SetUp; the word boundary keeps 90 or 256 from matching.
    EXPECT_TRUE(has("PaperSize\\s+9\\b"));
    EXPECT_TRUE(has("Bottom_Margin\\s+-?[0-9]"));
    const QStringList lines = text.split(u'\n');
    // The full-width stroke finds the page number: the date in the header is written with the
    // plain one. A property that ran down into the footer would share this line and break the
    // comparison.
    const auto footer = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u'／'); });
    ASSERT_NE(footer, lines.end());
    EXPECT_EQ(footer->trimmed(), QStringLiteral("1／1")) << "the footer's line holds nothing else";

    // Landscape: the list stops after the device name.
    ASSERT_EQ(run(0, 0, true, kLandscape), RunEnd::Printed);
    text = mk::test::pdfText(pdf.written()[1]);
    EXPECT_TRUE(text.contains(QStringLiteral("DeviceName")));
    EXPECT_FALSE(text.contains(QStringLiteral("DriverName")));
}

TEST_F(PrintRunTest, ACancelRequestedBeforeTheFirstPageStopsTheRun)
{
    e.psbCancelPrint();   // 中止 arrived while the dialog let events run
    EXPECT_EQ(run(3), RunEnd::Cancelled);
    EXPECT_TRUE(files().isEmpty());
    // The first run used up the request. Were it still pending, this run would end as cancelled
    // too.
    EXPECT_EQ(run(3), RunEnd::Printed);   // taken up once
    EXPECT_EQ(pdf.written().size(), 1);
}

TEST_F(PrintRunTest, CancelDuringTheBatchKeepsTheListsAlreadyEnded)
{
    gfAnsTrans = true;   // line settings, then the selection-transfer settings
    gfDebug = true;      // ... and the installation test's
    int checks = 0;
    // The engine calls pumpEvents at its page checks. The line settings fill one page and so take
    // the first check; the second falls into the next list, where the cancel arrives.
    e.pumpEvents = [&] {
        if (++checks == 2)   // while the second list is drawn
            e.psbCancelPrint();
    };
    EXPECT_EQ(run(1), RunEnd::Cancelled);
    // The first list was already ended when the cancel came and stays. The open document of the
    // second is discarded.
    ASSERT_EQ(pdf.written().size(), 1);
    EXPECT_TRUE(mk::test::pdfText(pdf.written()[0]).contains(QStringLiteral("回線設定")));
    EXPECT_EQ(files().size(), 1);   // nothing half-written is left
}

TEST_F(PrintRunTest, BatchMakesOneDocumentPerList)
{
    // The title line of every document, in order.
    auto titles = [this](qsizetype from) {
        QStringList t;
        for (qsizetype i = from; i < pdf.written().size(); ++i) {
            const QString text = mk::test::pdfText(pdf.written()[i]);
            const QString first = text.section(u'\n', 0, 0).section(u' ', 0, 0);
            // The settings lists are told apart by their section.
            t << (first == QStringLiteral("設定一覧") ? text.section(u'\n', 2, 2).trimmed() : first);
        }
        return t;
    };
    gfAnsTrans = true;
    gfDebug = true;
    // With selection transfer and debug mode on, the two settings lists come first. The others are
    // checked only for being there, since their order is not the point.
    ASSERT_EQ(run(1), RunEnd::Printed);
    const QStringList all = titles(0);
    ASSERT_GE(all.size(), 5);
    EXPECT_EQ(all.mid(0, 2), (QStringList{QStringLiteral("回線設定"), QStringLiteral("選択転送設定")}));
    EXPECT_TRUE(all.contains(QStringLiteral("転送先一覧")));
    EXPECT_TRUE(all.contains(QStringLiteral("メッセージ一覧")));
    EXPECT_TRUE(all.contains(QStringLiteral("工事試験設定")));

    // All answer modes and the schedule off, outside debug mode: the line
    // settings and the message list only.
    gfAnsTrans = false;
    gfDebug = false;
    // Remembers where the second run's documents begin.
    const qsizetype before = pdf.written().size();
    ASSERT_EQ(run(1), RunEnd::Printed);
    EXPECT_EQ(titles(before), (QStringList{QStringLiteral("回線設定"), QStringLiteral("メッセージ一覧")}));
}

// With the table gone, the query fails while the list is drawn. The run must turn that into
// message 1000 and the result Failed, with no exception reaching the caller and no file left.
TEST_F(PrintRunTest, FailuresDiscardTheDocumentAndKeepTheProgramRunning)
{
    gdbData.exec(QStringLiteral("DROP TABLE tblSetting"));
    EXPECT_EQ(run(3), RunEnd::Failed);
    EXPECT_EQ(ui.numbers(), std::vector<int>{1000});
    EXPECT_TRUE(files().isEmpty());
}

namespace {
// A printer that refuses to start a document (switched off).
class DeadPrinter : public PdfSink {
public:
    using PdfSink::PdfSink;
    // A null device is how a sink reports that no document could be started.
    QPaintDevice* beginDocument() override { return nullptr; }
};
} // namespace

TEST_F(PrintRunTest, PrinterErrorShowsMessage201)
{
    DeadPrinter dead([this](int n) { return out.filePath(QString::number(n)); });
    RunChoices c;
    c.printMode = 3;
    // The sink fails before anything is drawn, and the user gets message 201, not the 1000 of a
    // failure in the data.
    EXPECT_EQ(runPrint(e, dead, c, 0, false), RunEnd::Failed);
    EXPECT_EQ(ui.numbers(), std::vector<int>{201});
    EXPECT_TRUE(files().isEmpty());
}

// The message is the whole effect of this mode: no document is begun, and the caller sees the same
// result as after a cancel.
TEST_F(PrintRunTest, Mode16SaysItDoesNotWorkAndEndsLikeACancel)
{
    EXPECT_EQ(run(16), RunEnd::Cancelled);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("この機能は動作しません。"));
    EXPECT_TRUE(files().isEmpty());
}

// Unlike mode 16, these modes end in an exception and not in a RunEnd, so a caller passing one
// cannot mistake it for an ordinary failure.
TEST_F(PrintRunTest, ModesNoScreenAsksForAreAProgrammingError)
{
    for (std::int16_t mode : {2, 8, 11, 15, 29})
        EXPECT_THROW(run(mode), mk::ProgramTerminated) << mode;
}

TEST_F(PrintRunTest, PreviewDrawsThePageIntoTheImage)
{
    ImageSink preview;
    RunChoices c;
    c.printMode = 3;
    int count = 0, page = 0;
    e.onPreviewPage = [&](int n, int p) { count = n, page = p; };
    // The last two arguments ask for page 1 as a preview. Success is reported as Printed although
    // nothing goes to a printer or a file.
    ASSERT_EQ(runPrint(e, preview, c, 1, true), RunEnd::Printed);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(page, 1);
    // Something dark was drawn on the white paper.
    const QImage& img = preview.image();
    EXPECT_EQ(img.width(), 11907 / 15);
    bool ink = false;
    // Looks at every third pixel in both directions and stops at the first dark one, a grey value
    // below 100 of 255. That is enough to tell a drawn page from a blank one.
    for (int y = 0; y < img.height() && !ink; y += 3)
        for (int x = 0; x < img.width() && !ink; x += 3)
            ink = qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
    EXPECT_TRUE(files().isEmpty());
}
