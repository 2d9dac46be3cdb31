#pragma once
// A real office's settings set for the benchmarks, every list full to the
// limit the screens and the card allow: all 50 destinations, the five
// transfer-only numbers and the two of the installation test; the selection
// groups with all eleven choices, the installation test's two steps, the
// dial tree with its time-out and every dial of both levels; every day
// pattern with 15 change points; 25 holidays; and a specific day on every
// day of the calendar's five years.
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/SettingData.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace mk::bench {

// Replaces the specific days by the first `count` days of the calendar's five
// years, from 1 January of the current year; every day of them when count < 0.
inline void writeSpecificDays(sql::Database& db, int count)
{
    db.exec(QStringLiteral("DELETE FROM tblYear"));
    const int year = mk::Clock::now().date().year();
    int n = 0;
    for (QDate d(year, 1, 1); d.year() < year + 5 && (count < 0 || n < count); d = d.addDays(1), ++n)
        db.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                               "VALUES (?1, ?2, ?3, ?4, '')"),
                d.year(), d.month(), d.day(), d.dayOfYear() % 23 == 0 ? 0 : 9 + d.dayOfYear() % 22);
}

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
    // On the transfer-only numbers the kind column holds the arrival guidance.
    for (int no = 101; no <= 105; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = ?2 WHERE fldTelNo = ?3"),
                     QStringLiteral("0399990%1").arg(no), 71 + no - 101, no);
    for (int no = 201; no <= 202; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldComment = ?2, fldTelType = 1 "
                                     "WHERE fldTelNo = ?3"),
                     QStringLiteral("%1").arg(no), QStringLiteral("試験%1").arg(no - 200), no);

    auto step = [](int group, const QString& choice, int dest, int call, int arrival) {
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     group, choice, dest, call, arrival);
    };
    // A pooled destination with its call and arrival guidance, varied per step.
    int n = 0;
    auto pooled = [&step, &n](int group, const QString& choice) {
        step(group, choice, 1 + n % 50, 61 + n % 9, 71 + n % 9);
        ++n;
    };
    auto message = [](int group, int ch) {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1 WHERE fldGroupNo = ?2"), ch, group);
    };
    const QString timeOut = QStringLiteral("時間切れ");
    const QString missed = QStringLiteral("誤選択");
    // Selection groups: dials 1-9, time-out and mis-selection.
    for (int g = 1; g <= 5; ++g) {
        message(g, 10 + g);
        for (int d = 1; d <= 9; ++d)
            pooled(g, QString::number(d));
        pooled(g, timeOut);
        pooled(g, missed);
    }
    // The installation test: its own two destinations, arrival guidance 94.
    message(50, 93);
    step(50, QStringLiteral("1"), 201, 0, 94);
    step(50, QStringLiteral("2"), 202, 0, 94);
    // The dial tree keeps one time-out, under its first level; its other
    // groups hold dials only.
    message(100, 20);
    pooled(100, timeOut);
    std::vector<int> tree;
    for (int g = 101; g <= 109; ++g)
        tree.push_back(g);
    for (int g = 111; g <= 199; ++g)
        if (g % 10 != 0)
            tree.push_back(g);
    for (int g : tree) {
        message(g, g <= 109 ? g - 80 : 31 + (g - 111) % 30);
        for (int d = 1; d <= 9; ++d)
            pooled(g, QString::number(d));
    }

    // Fifteen change points a pattern, the first at 00:00 (so no implicit
    // stop entry) and no two neighbours alike.
    const int modes[] = {1, 2, 3, 17, 18, 19, 20, 21, 33, 49, 50, 51, 52, 53};
    for (int p = 1; p <= 30; ++p)
        for (int k = 0; k < 15; ++k) {
            const int minute = k == 0 ? 0 : k * 90 + (p * 7) % 60;
            gdbData.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, "
                                        "fldStepMode) VALUES (?1, ?2, ?3, '', ?4)"),
                         p, minute / 60, minute % 60, modes[(p + k) % 14]);
        }

    // The card's holiday table holds 25; Master.dat brings the national ones.
    const struct {
        int month, day;
        const char* name;
    } office[] = {{1, 2, "年始休業"}, {1, 3, "年始休業"}, {8, 13, "夏季休業"}, {8, 14, "夏季休業"},
                  {8, 15, "夏季休業"}, {12, 29, "年末休業"}, {12, 30, "年末休業"}, {12, 31, "年末休業"}};
    for (const auto& h : office)
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, "
                                    "fldMonday) SELECT ?1, ?2, ?3, '', 8, 8 WHERE (SELECT count(*) FROM tblSyukujitu "
                                    "WHERE fldDay <> 0) < 25"),
                     h.month, h.day, QString::fromUtf8(h.name));

    writeSpecificDays(gdbData, -1);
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
