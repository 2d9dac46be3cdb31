// The system's printers are a module loaded when they are first listed: a
// process that never opens a print dialog never maps Qt Print Support. A
// binary of its own, since the other tests may have listed them.
#include "common/ModuleLoader.h"
#include "print/PageSinks.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool mapped(const char* library) { return ::dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(PrintLoading, ThePrinterModuleIsLoadedWhenThePrintersAreFirstListed)
{
    static int argc = 1;
    static char name[] = "print_loading_tests";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    using mk::print::SystemPrinters;

    EXPECT_FALSE(mapped("libQt6PrintSupport.so.6"));
    EXPECT_FALSE(mapped(mk::print::kPrintOutputModule));

    QTemporaryDir empty;
    mk::setModuleFolderForTesting(empty.path().toStdString());
    QString why;
    EXPECT_EQ(SystemPrinters::load(&why), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String(mk::print::kPrintOutputModule))) << why.toStdString();
    EXPECT_FALSE(mapped("libQt6PrintSupport.so.6"));

    mk::setModuleFolderForTesting({});
    why.clear();
    const auto printers = SystemPrinters::load(&why);
    ASSERT_NE(printers, nullptr) << why.toStdString();
    EXPECT_TRUE(mapped("libQt6PrintSupport.so.6"));
    // Whatever printers this machine has, the list and the sinks agree.
    const QString none = QStringLiteral("no-such-printer-%1").arg(printers->names().size());
    EXPECT_TRUE(printers->port(none).isEmpty());
    EXPECT_THROW(printers->sinkFor(none), mk::print::PrinterFailure);
    std::shared_ptr<QPrinter> setup;
    printers->pageSetup(none, setup, nullptr);   // no such printer: no dialog
    EXPECT_EQ(setup, nullptr);
}

} // namespace
