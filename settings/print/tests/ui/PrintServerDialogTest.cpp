// The print dialog on a print server of the test's own (CupsServer): the
// printer the user chose, a printer that went away, and a server that
// stops answering. Input goes through the dialog's window.
#include "store/tests/NewSetFixture.h"
#include "common/testing/TestApp.h"
#include "print/PageSinks.h"
#include "print/tests/CupsServer.h"
#include "print/ui/frmPrinter.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/Numbers.h"
#include "store/testing/ScriptedUiPort.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace mk;
using namespace mk::print;

namespace {

// The scripted port, letting window events run where the program's port
// does, with a hook there.
class PumpingUi : public ScriptedUiPort {
public:
    std::function<void()> onPump;
    void processEvents() override
    {
        ScriptedUiPort::processEvents();
        QCoreApplication::processEvents();
        if (onPump)
            onPump();
    }
};

class PrintServerDialog : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    PumpingUi ui;
    test::CupsServer server;
    const QStringList queues{QStringLiteral("p1raw"), QStringLiteral("p2ps"), QStringLiteral("p3file"),
                             QStringLiteral("p4spare")};

    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        gsbResetGlobals();
        frmPrinter::resetKeptState();
        setTerminator([] { throw ProgramTerminated(); });
        mk::test::openNewSetIn(tmp.path());
        if (HasFatalFailure())
            return;
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << "no print server of our own: " << why.toStdString();
        for (const QString& q : queues)
            ASSERT_TRUE(q == QStringLiteral("p2ps") ? server.addDriverQueue(q, &why) : server.addRawQueue(q, &why))
                << why.toStdString();
    }
    void TearDown() override
    {
        gdbData.close();
        setTerminator(nullptr);
        gsbResetGlobals();
    }
    // The dialog for the line settings (one document) on the system's
    // printers, shown, with `printer` chosen.
    std::unique_ptr<frmPrinter> open(const QString& printer)
    {
        auto dlg = std::make_unique<frmPrinter>();
        dlg->prepare(printmode::LineSettings, 1);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_EQ(dlg->cboPrinter->findText(kPdfFilePrinter), dlg->cboPrinter->count() - 1);
        EXPECT_GE(dlg->cboPrinter->count(), 4) << "the server's printers are listed";
        dlg->cboPrinter->setCurrentIndex(dlg->cboPrinter->findText(printer));
        EXPECT_EQ(dlg->cboPrinter->currentText(), printer);
        return dlg;
    }
    static void press(QWidget* dlg, QWidget* button)
    {
        QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(dlg, button->rect().center()));
    }
    QString boxes() const
    {
        QStringList all;
        for (const MsgBoxRequest& b : ui.shown)
            all << QStringLiteral("[%1] %2").arg(b.number).arg(b.text);
        return all.join(u'\n');
    }
};

} // namespace

TEST_F(PrintServerDialog, TheChosenPrinterPrintsAfterAnotherIsRemoved)
{
    // A printer in the middle of the list, and the last one: the removal
    // moves both up by one.
    const struct {
        const char* chosen;
        const char* removed;
    } cases[] = {{"p3file", "p2ps"}, {"p4spare", "p1raw"}};
    for (const auto& c : cases) {
        const QString chosen = QString::fromLatin1(c.chosen);
        SCOPED_TRACE(c.chosen);
        ui.shown.clear();
        frmPrinter::resetKeptState();
        auto dlg = open(chosen);
        ASSERT_TRUE(server.removeQueue(QString::fromLatin1(c.removed)));
        press(dlg.get(), dlg->cmdPrint);
        EXPECT_EQ(boxes(), QStringLiteral("[0] 印刷が終了しました。"));
        EXPECT_TRUE(ui.fileRequests.empty()) << "the PDF file's chooser opened";
        EXPECT_EQ(server.received(chosen).size(), 1);
        EXPECT_EQ(server.receivedAnywhere().size(), 1) << server.receivedAnywhere().join(u' ').toStdString();
        EXPECT_TRUE(dlg->isUnloaded());
        // The next case starts from an empty output.
        for (const QString& f : server.received(chosen))
            QFile::remove(f);
    }
}

TEST_F(PrintServerDialog, APrinterRemovedBeforePrintGetsMessage201AndNothingIsPrinted)
{
    auto dlg = open(QStringLiteral("p3file"));
    ASSERT_TRUE(server.removeQueue(QStringLiteral("p3file")));
    press(dlg.get(), dlg->cmdPrint);
    EXPECT_EQ(ui.numbers(), std::vector<int>{msgno::PrinterError}) << boxes().toStdString();
    EXPECT_TRUE(ui.fileRequests.empty()) << "the PDF file's chooser opened";
    EXPECT_TRUE(server.receivedAnywhere().isEmpty()) << server.receivedAnywhere().join(u' ').toStdString();
    EXPECT_TRUE(dlg->isUnloaded());
}

TEST_F(PrintServerDialog, AServerThatStopsAnsweringEndsInMessage201WhileTheWindowRuns)
{
    auto dlg = open(QStringLiteral("p1raw"));
    server.stop();
    // The screen's thread: a timer of its event loop.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(20);
    press(dlg.get(), dlg->cmdPrint);
    const int ticksInRun = ticks;
    server.resume();
    EXPECT_EQ(ui.numbers(), std::vector<int>{msgno::PrinterError}) << boxes().toStdString();
    EXPECT_GE(ticksInRun, 20) << "the window's thread waited for the server";
    EXPECT_TRUE(ui.fileRequests.empty()) << "the PDF file's chooser opened";
    EXPECT_TRUE(dlg->isUnloaded());
    // The question given up reaches the server once it runs again: it
    // prints nothing.
    QTest::qWait(300);
    EXPECT_TRUE(server.receivedAnywhere().isEmpty()) << server.receivedAnywhere().join(u' ').toStdString();
}

TEST_F(PrintServerDialog, AServerThatStopsMidRunGets201AndTheJobItWasSentNeverPrints)
{
    auto dlg = open(QStringLiteral("p1raw"));
    // Stopped once the pages are being drawn (the progress shows): the
    // job goes to a server that does not answer.
    ui.onPump = [&] {
        if (dlg->lblPrint->isVisible())
            server.stop();
    };
    press(dlg.get(), dlg->cmdPrint);
    ui.onPump = nullptr;
    server.resume();
    EXPECT_EQ(ui.numbers(), std::vector<int>{msgno::PrinterError}) << boxes().toStdString();
    EXPECT_TRUE(dlg->isUnloaded());
    // The job the server takes once it runs again is taken back.
    QTest::qWait(500);
    EXPECT_TRUE(server.receivedAnywhere().isEmpty()) << server.receivedAnywhere().join(u' ').toStdString();
}

TEST_F(PrintServerDialog, ADialogOpenedOnAStoppedServerKeepsTheChosenPrinter)
{
    {
        const auto first = open(QStringLiteral("p3file"));
        press(first.get(), first->cmdBack);
        ASSERT_TRUE(first->isUnloaded());
    }
    // The printers are listed again by a server that does not answer.
    server.stop();
    frmPrinter dlg;
    dlg.prepare(printmode::LineSettings, 1);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.cboPrinter->currentText(), QStringLiteral("p3file"));
    press(&dlg, dlg.cmdPrint);
    server.resume();
    EXPECT_EQ(ui.numbers(), std::vector<int>{msgno::PrinterError}) << boxes().toStdString();
    EXPECT_TRUE(ui.fileRequests.empty()) << "the PDF file's chooser opened";
    QTest::qWait(300);
    EXPECT_TRUE(server.receivedAnywhere().isEmpty()) << server.receivedAnywhere().join(u' ').toStdString();
}

TEST_F(PrintServerDialog, CancelEndsTheWaitForAServerThatDoesNotAnswer)
{
    auto dlg = open(QStringLiteral("p1raw"));
    server.stop();
    bool pressed = false;
    ui.onPump = [&] {
        if (!pressed && !dlg->cmdPrint->isEnabled()) {
            pressed = true;
            press(dlg.get(), dlg->cmdBack);
        }
    };
    press(dlg.get(), dlg->cmdPrint);
    ui.onPump = nullptr;
    server.resume();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(ui.shown.empty()) << boxes().toStdString();   // a cancel: no message
    EXPECT_TRUE(dlg->isUnloaded());
    QTest::qWait(300);
    EXPECT_TRUE(server.receivedAnywhere().isEmpty()) << server.receivedAnywhere().join(u' ').toStdString();
}
