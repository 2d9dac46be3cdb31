#pragma once
// A fully populated settings set for the benchmarks: every group with its
// nine choices and both special ones, all 50 destinations, every day pattern
// with its 15 change points, and specific days over the coming five years.
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/SettingData.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace mk::bench {

inline void populate()
{
    sql::Transaction tx(gdbData);
    auto setting = [](int no, int value) {
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    };
    for (int no = 202; no <= 206; ++no)
        setting(no, 1);
    setting(131, 0);
    setting(132, 0);
    setting(1, 0);
    setting(3, 1);

    for (int no = 1; no <= 50; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldComment = ?2, fldTelType = ?3 "
                                    "WHERE fldTelNo = ?4"),
                     QStringLiteral("03123456%1").arg(no, 2, 10, QLatin1Char('0')), QStringLiteral("宛先%1").arg(no),
                     no % 5, no);
    for (int no = 101; no <= 105; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = ?2 WHERE fldTelNo = ?3"),
                     QStringLiteral("0399990%1").arg(no), 71 + no - 101, no);

    std::vector<int> groups{1, 2, 3, 4, 5, 100};
    for (int g = 101; g <= 109; ++g)
        groups.push_back(g);
    for (int g = 111; g <= 199; ++g)
        if (g % 10 != 0)
            groups.push_back(g);
    const QStringList choices{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                              QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                              QStringLiteral("時間切れ"), QStringLiteral("誤選択")};
    int n = 0;
    for (int g : groups) {
        const int message = g <= 5 ? 10 + g : g == 100 ? 20 : g <= 109 ? g - 80 : 31 + (g - 111) % 30;
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = ?2"), message, g);
        for (const QString& c : choices) {
            ++n;
            gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                        "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                         g, c, 1 + n % 50, 61 + n % 9, 71 + n % 9);
        }
    }

    const int modes[] = {1, 2, 3, 17, 18, 19, 20, 21, 33, 49, 50, 51, 52, 53, 0};
    for (int p = 1; p <= 30; ++p)
        for (int k = 0; k < 15; ++k)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, "
                                        "fldStepMode) VALUES (?1, ?2, ?3, '', ?4)"),
                         p, k, (p * 7) % 60, modes[(p + k) % 15]);

    const int year = mk::Clock::now().date().year();
    for (int y = year; y < year + 5; ++y)
        for (int d = 1; d <= 28; d += 3)
            gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                                        "VALUES (?1, ?2, ?3, ?4, '')"),
                         y, 1 + d % 12, d, 9 + d % 22);
    tx.commit();
}

// computeOnly: keep the journal in memory and never wait for the disk, to
// tell the statements' own cost from the commit's.
struct Workspace {
    QTemporaryDir tmp;
    explicit Workspace(bool computeOnly = false)
    {
        mk::setTerminator([] { std::abort(); });
        gsAppPath = tmp.path() + QStringLiteral("/");
        QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName);
        QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        gfnfCreateDataBase(gsAppPath + mk::kWorkDbName);
        gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
        if (computeOnly) {
            gdbData.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        }
        populate();
        gsbGetSettingData();
    }
    ~Workspace() { gsbResetGlobals(); }
};

} // namespace mk::bench
