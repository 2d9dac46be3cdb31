#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/ProgramState.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A value that can only be made, never copied, and counts its making.
struct Made {
    static inline int count = 0;
    std::unique_ptr<int> n = std::make_unique<int>(++count);
};

mk::ProgramState<QString> g_text;
mk::ProgramState<bool> g_on{true};
mk::ProgramState<Made> g_made;

TEST(ProgramStateTest, OneResetPutsEveryStateBackToItsStart)
{
    gsbResetGlobals();
    EXPECT_TRUE(g_text->isEmpty());
    EXPECT_TRUE(*g_on);
    *g_text = QStringLiteral("left over");
    *g_on = false;
    const int made = *g_made->n;

    gsbResetGlobals();
    EXPECT_TRUE(g_text->isEmpty());
    EXPECT_TRUE(*g_on);
    EXPECT_EQ(*g_made->n, made + 1);  // made afresh, not kept
    EXPECT_EQ(*g_made->n, made + 1);  // and only once

    // A state reset alone leaves the others.
    *g_text = QStringLiteral("kept");
    *g_on = false;
    g_on.reset();
    EXPECT_TRUE(*g_on);
    EXPECT_EQ(*g_text, QStringLiteral("kept"));
    gsbResetGlobals();
}

TEST(ProgramStateTest, ProgramWideStateOfTheStoreIsReset)
{
    QTemporaryDir tmp;
    gsbResetGlobals();
    const QString start = mk::fileDialogFolder();
    mk::rememberFileDialogFolder(tmp.path() + QStringLiteral("/a.mkp"));
    ASSERT_EQ(mk::fileDialogFolder(), QDir(tmp.path()).absolutePath());

    gsbResetGlobals();
    EXPECT_EQ(mk::fileDialogFolder(), start);
}

} // namespace
