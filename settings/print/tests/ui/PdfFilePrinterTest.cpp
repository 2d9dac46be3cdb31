// Printing without a printer: the print dialog offers a PDF file, alone or
// after the system's printers, and writes each document to the file the
// user chooses. Input goes through the dialog's window.
#include "store/tests/NewSetFixture.h"
#include "print/tests/PdfText.h"
#include "common/testing/TestApp.h"
#include "print/ui/frmPrinter.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "common/ModuleLoader.h"
#include "print/PageSinks.h"
#include "store/testing/ScriptedUiPort.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace mk;
using namespace mk::print;

namespace {

// The system's printers as a test sets them; a printer's documents are
// counted, never printed.
class Printers : public PrinterCatalog {
public:
    QStringList list;
    int sinks = 0;
    QStringList names() const override { return list; }
    QString port(const QString& printer) const override { return printer; }
    QString currentName() const override { return list.value(0); }
    std::unique_ptr<PageSink> sinkFor(const QString&, const QPrinter*) override
    {
        ++sinks;
        return std::make_unique<PdfSink>([this](int n) { return m_dir.filePath(QStringLiteral("printer-%1.pdf").arg(n)); });
    }

private:
    QTemporaryDir m_dir;
};

class PdfFilePrinter : public ::testing::Test {
protected:
    QTemporaryDir tmp, out;
    ScriptedUiPort ui;
    Printers printers;

    static void SetUpTestSuite() { mk::test::ensureApp(); }
    void SetUp() override
    {
        gsbResetGlobals();
        frmPrinter::resetKeptState();
        setTerminator([] { throw ProgramTerminated(); });
        mk::test::openNewSetIn(tmp.path());
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        gdbData.close();
        setTerminator(nullptr);
        gsbResetGlobals();
    }
    std::unique_ptr<frmPrinter> open(std::int16_t mode)
    {
        auto dlg = std::make_unique<frmPrinter>(&printers);
        dlg->prepare(mode, 0);
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    static void click(frmPrinter& dlg, QWidget* w)
    {
        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, w->mapTo(&dlg, w->rect().center()));
    }
    QString file(const char* name) const { return out.filePath(QString::fromUtf8(name)); }
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> t;
        for (const auto& b : ui.shown)
            t.push_back(b.text);
        return t;
    }
};

} // namespace

TEST_F(PdfFilePrinter, WithoutPrintersThePdfFileIsTheOnePrinterAndWritesTheChosenFile)
{
    auto dlg = open(20);
    ASSERT_EQ(dlg->cboPrinter->count(), 1);
    EXPECT_EQ(dlg->cboPrinter->currentText(), kPdfFilePrinter);
    EXPECT_EQ(dlg->lblPrinterInfo->text(), QStringLiteral("ファイル"));

    // The chooser cancelled: nothing printed, the dialog stays for another try.
    click(*dlg, dlg->cmdPrint);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].fileName, QStringLiteral("祝日.pdf"));
    EXPECT_EQ(ui.fileRequests[0].defaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(ui.fileRequests[0].filter.contains(QStringLiteral("*.pdf")));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(dlg->isUnloaded());
    EXPECT_TRUE(dlg->cmdPrint->isEnabled());
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // An older file of the chosen name is replaced by the whole document.
    const QString target = file("祝日の一覧.pdf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ui.fileAnswers.push_back(target);
    click(*dlg, dlg->cmdPrint);
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("印刷が終了しました。")});
    EXPECT_TRUE(dlg->isUnloaded());
    EXPECT_GE(mk::test::pdfPages(target), 1);
    EXPECT_TRUE(mk::test::pdfText(target).contains(QStringLiteral("祝日一覧"))) << mk::test::pdfText(target).toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("祝日の一覧.pdf")});
    // The next run starts in the folder of this one.
    ui.fileAnswers.clear();
    auto again = open(20);
    click(*again, again->cmdPrint);
    ASSERT_EQ(ui.fileRequests.size(), 3u);
    EXPECT_EQ(QDir(ui.fileRequests[2].directory), QDir(out.path()));
}

TEST_F(PdfFilePrinter, BesideRealPrintersTheBatchAsksAFilePerListAndACancelStopsIt)
{
    printers.list = {QStringLiteral("Office"), QStringLiteral("Lab")};
    auto dlg = open(1);
    ASSERT_EQ(dlg->cboPrinter->count(), 3);
    EXPECT_EQ(dlg->cboPrinter->itemText(2), kPdfFilePrinter);
    EXPECT_EQ(dlg->cboPrinter->currentText(), QStringLiteral("Office"));   // the system's current printer

    // Choose the PDF file with the keyboard: End picks the last entry.
    dlg->cboPrinter->setFocus();
    QTest::keyClick(dlg->windowHandle(), Qt::Key_End);
    ASSERT_EQ(dlg->cboPrinter->currentText(), kPdfFilePrinter);

    // The first list written, the second list's chooser cancelled: the run
    // stops as a cancel does (no message, dialog closed), the first file stays.
    ui.fileAnswers = {file("all.pdf")};
    click(*dlg, dlg->cmdPrint);
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].fileName, QStringLiteral("すべての登録.pdf"));
    EXPECT_EQ(ui.fileRequests[1].fileName, QStringLiteral("すべての登録-2.pdf"));
    EXPECT_EQ(QDir(ui.fileRequests[1].directory), QDir(out.path()));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(dlg->isUnloaded());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("all.pdf")});
    EXPECT_TRUE(mk::test::pdfText(file("all.pdf")).contains(QStringLiteral("回線設定")));
    EXPECT_EQ(printers.sinks, 0);
}

TEST_F(PdfFilePrinter, ThePrintEntryOpensTheDialogWithoutAnyPrinter)
{
    // Without the dialog: no printer, message 202.
    setPrinterProbe([] { return false; });
    setPrintDialogOpener(nullptr);
    gsbPrint(20, 0);
    EXPECT_EQ(ui.numbers(), std::vector<int>{202});

    // The dialog offers the PDF file, so the entry opens it.
    ui.shown.clear();
    registerPrintDialog();
    std::vector<int> opened;
    setPrintDialogOpener([&](int16_t mode, int) { opened.push_back(mode); });
    gsbPrint(20, 0);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(opened, std::vector<int>{20});
    setPrinterProbe(nullptr);
    setPrintDialogOpener(nullptr);
}

TEST_F(PdfFilePrinter, WithoutThePrinterModuleTheDialogSaysSoAndStillWritesThePdfFile)
{
    QTemporaryDir empty;
    setModuleFolderForTesting(empty.path().toStdString());
    auto dlg = std::make_unique<frmPrinter>();
    setModuleFolderForTesting({});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(QLatin1String(kPrintOutputModule))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("PDF ファイルへの出力だけができます。")));
    dlg->prepare(20, 0);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ASSERT_EQ(dlg->cboPrinter->count(), 1);
    EXPECT_EQ(dlg->cboPrinter->currentText(), kPdfFilePrinter);

    ui.shown.clear();
    ui.fileAnswers.push_back(file("祝日.pdf"));
    click(*dlg, dlg->cmdPrint);
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("印刷が終了しました。")});
    EXPECT_GE(mk::test::pdfPages(file("祝日.pdf")), 1);
}
