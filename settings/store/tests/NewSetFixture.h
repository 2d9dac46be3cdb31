#pragma once
// A new working database made from the generated Master.dat in a scratch
// data folder: the real schema and catalogue, nothing configured.
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mk::test {

// Makes `folder` the data folder and opens a new working database there.
inline void openNewSetIn(const QString& folder)
{
    gsAppPath = folder + QStringLiteral("/");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName));
    QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(gfnfCreateDataBase(gsAppPath + mk::kWorkDbName));
    gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
}

class NewSetFixture : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    mk::ScriptedUiPort ui;

    void SetUp() override
    {
        gsbResetGlobals();
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(tmp.isValid());
        openNewSetIn(tmp.path());
        if (HasFatalFailure())
            return;
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));  // a scratch file: no need to wait for the disk
    }
    void TearDown() override
    {
        gdbData.close();
        mk::setTerminator(nullptr);
        gsbResetGlobals();
    }
};

} // namespace mk::test
