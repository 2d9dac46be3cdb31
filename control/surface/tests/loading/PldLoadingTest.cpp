// The control library is loaded when the first control is made, not when a
// program that uses it starts: a process that never makes one never maps
// the library, Qt Network or libusb. A binary of its own that does not link
// the library, since the other tests do.
#include "common/ModuleLoader.h"
#include "surface/loader/PldControl.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

bool mapped(const char* library) { return ::dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(PldLoading, TheControlLibraryIsLoadedAtTheFirstControlOnly)
{
    static int argc = 1;
    static char name[] = "pld_loading_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    EXPECT_FALSE(mapped(mk::kPldControlLibrary));
    EXPECT_FALSE(mapped("libQt6Network.so.6"));
    EXPECT_FALSE(mapped("libusb-1.0.so.0"));

    // Not where it is looked for: no control, a reason, and no crash.
    QTemporaryDir empty;
    mk::setModuleFolderForTesting(empty.path().toStdString());
    QString why;
    EXPECT_FALSE(mk::loadPldControl(&why));
    EXPECT_EQ(mk::createPldControl(nullptr, &why), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String(mk::kPldControlLibrary))) << why.toStdString();
    EXPECT_FALSE(mapped(mk::kPldControlLibrary));

    // Where it belongs, a failed look does not stick: it loads and works.
    mk::setModuleFolderForTesting({});
    why.clear();
    QObject owner;
    mk::PldControl* control = mk::createPldControl(&owner, &why);
    ASSERT_NE(control, nullptr) << why.toStdString();
    EXPECT_EQ(control->qobject()->parent(), &owner);
    EXPECT_STREQ(control->qobject()->metaObject()->className(), "mk::Pld_MkEnl");
    EXPECT_FALSE(control->MyVersion().isEmpty());
    control->setEnabled(false);
    EXPECT_FALSE(control->Enabled());
    EXPECT_TRUE(mapped(mk::kPldControlLibrary));
    EXPECT_TRUE(mapped("libQt6Network.so.6"));

    // A control without a parent is the caller's to delete.
    std::unique_ptr<mk::PldControl> own(mk::createPldControl(nullptr));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->qobject()->parent(), nullptr);
}

} // namespace
