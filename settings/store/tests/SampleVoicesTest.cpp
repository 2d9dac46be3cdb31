// The sample voice folder generated beside Master.dat must hold a usable
// message file for every sample the template names.
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "store/Sqlite.h"
#include "store/WaveFile.h"

#include <gtest/gtest.h>

TEST(SampleVoices, EverySampleFileExistsAndHasALength)
{
    gsbResetGlobals();
    gsAppPath = QStringLiteral(MK_BUILD_SHARE_DIR "/");
    sql::Database db;
    db.open(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), sql::Database::Mode::ReadOnly);
    auto st = db.prepare(QStringLiteral("SELECT fldCh, fldFileName FROM tblMessage WHERE fldFileName <> ''"));
    int samples = 0;
    while (st.step()) {
        const QString path = gfnsGetFullPath(st.columnText(1));
        SCOPED_TRACE(path.toStdString());
        EXPECT_GT(gfnlGetWaveLength(path), 8000 / 2) << "channel " << st.columnInt(0);
        ++samples;
    }
    EXPECT_GT(samples, 0);
    gsbResetGlobals();
}
