// Pictures of the schedule screens on a small sample set, for looking at a
// layout change side by side with its drawing:
//   schedule_shots <folder>
// Runs offscreen unless QT_QPA_PLATFORM says otherwise; never touches the
// user's data folder (it works in a scratch copy of the built Master.dat).
#include "store/Clock.h"
#include "store/Database.h"
#include "screens/FormBase.h"
#include "store/ui/Fonts.h"
#include "store/Globals.h"
#include "schedule/ui/ScheduleScreens.h"
#include "schedule/ui/frmPattern.h"
#include "schedule/ui/frmPatternCopy.h"
#include "schedule/ui/frmSchedule.h"
#include "schedule/ui/frmSyukujitu.h"
#include "schedule/ui/frmYear.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Stands where the weekly overview or the main menu opens these screens.
class Opener : public mk::FormBase {
public:
    // The name is handed to FormBase, so a screen that looks at its opener sees the form name
    // given here.
    explicit Opener(const QString& name) : FormBase(name) {}
    // Empty because nothing has to follow when a screen reports back; the pictures are already
    // taken by then.
    void msbBackForm(const QString&, int16_t) override {}
};

// Writes straight into gdbData, so the work database must be open before the call. The screens
// read their rows while they load, so this must also run before the first of them is built.
void sampleSet()
{
    for (int no = 202; no <= 206; ++no)
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = ?1"), no);
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 11 WHERE fldGroupNo = 1"));
    // Values go in by column position. Each row is a change point: (9, 8, 30, '', 17) puts pattern
    // 9 into mode 17 from 8:30, and its next row ends that at 12:00 with mode 49. Pattern 2 gets
    // no row here.
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (1, 8, 0, '', 17), (1, 17, 0, '', 0), "
                                "(5, 7, 0, '', 49), (5, 12, 0, '', 33), (5, 13, 0, '', 17), (5, 20, 0, '', 0), "
                                "(8, 9, 0, '', 1), (8, 18, 0, '', 0), "
                                "(9, 8, 30, '', 17), (9, 12, 0, '', 49), (9, 13, 0, '', 1), (9, 18, 0, '', 0), "
                                "(20, 0, 0, '', 33), (20, 22, 0, '', 0)"));
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = '年末年始' WHERE fldNo = 9"));
    // The May dates fall in the month the calendar is opened on.
    gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (2026, 5, 5, 9, ''), (2026, 5, 20, 9, ''), "
                                "(2026, 6, 1, 0, ''), (2026, 12, 31, 12, '大晦日'), (2027, 1, 3, 12, '')"));
}

// Events are processed between show and grab so that pending layout and paint work is done before
// the picture is taken. The widget is hidden again, and a failed write is reported and returned
// rather than ending the run.
bool save(QWidget* w, const QString& path)
{
    w->show();
    QCoreApplication::processEvents();
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    w->hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. A value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: schedule_shots <folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Deletes its folder when main returns, which is why the database is closed before that.
    QTemporaryDir scratch;
    if (!QDir().mkpath(out) || !scratch.isValid()) {
        std::fprintf(stderr, "schedule_shots: cannot use %s\n", argv[1]);
        return 1;
    }
    mk::registerFontSubstitutions();
    gsbResetGlobals();
    // File names are appended directly to gsAppPath, so it has to end in a slash.
    gsAppPath = scratch.path() + QStringLiteral("/");
    // The order matters: QFile::copy takes over the source's permissions, so a read-only
    // Master.dat must be made writable before the work database is created.
    if (!QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName)
        || !QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || !gfnfCreateDataBase(gsAppPath + mk::kWorkDbName)) {
        std::fprintf(stderr, "schedule_shots: cannot make a working set from %s\n", MK_BUILD_SHARE_DIR "/Master.dat");
        return 1;
    }
    gsbOpenDataBase(gdbData, gsAppPath + mk::kWorkDbName);
    // A fixed date and time keep the pictures the same whatever day the tool runs.
    mk::Clock::setFixed(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    mk::registerScheduleScreens();
    sampleSet();

    bool ok = true;
    // Declared ahead of the forms that receive them, so both outlive those forms.
    Opener menu(QStringLiteral("frmMenu"));
    Opener overview(QStringLiteral("frmPatternCopy"));
    for (bool debug : {false, true}) {
        // Set before the forms are built: frmPattern reads the flag in its constructor to show or
        // hide its number labels.
        gfDebug = debug;
        mk::frmSchedule calendar;
        calendar.msbShowForm(nullptr, QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        // The &= does not short-circuit, so one failed picture does not stop the later ones.
        ok &= save(&calendar, out + (debug ? QStringLiteral("/frmSchedule-debug.png") : QStringLiteral("/frmSchedule.png")));

        mk::frmPattern pattern;
        pattern.msbShowForm(&overview, 9);
        ok &= save(&pattern, out + (debug ? QStringLiteral("/frmPattern-debug.png") : QStringLiteral("/frmPattern-AK.png")));
        if (!debug) {
            // Pattern 20 is on the other half of the specific-day buttons, so this click also
            // turns the page.
            pattern.optPattern_Click(20);
            ok &= save(&pattern, out + QStringLiteral("/frmPattern-LV.png"));
        }
    }
    gfDebug = false;
    for (int n : {2, 8}) {
        mk::frmPattern pattern;
        pattern.msbShowForm(&overview, n);
        ok &= save(&pattern, out + QStringLiteral("/frmPattern-%1.png").arg(n));
    }
    {
        mk::frmPatternCopy copy;
        copy.msbShowForm(&menu, 0);
        ok &= save(&copy, out + QStringLiteral("/frmPatternCopy.png"));
    }
    {
        mk::frmSyukujitu holidays;
        ok &= save(&holidays, out + QStringLiteral("/frmSyukujitu.png"));
    }
    {
        mk::frmYear list;
        // Queued first because mfnfShowForm blocks: the timer fires inside the dialog's own event
        // loop, takes the picture and closes the dialog with accept().
        QTimer::singleShot(0, &list, [&] {
            ok &= list.grab().save(out + QStringLiteral("/frmYear.png"));
            std::printf("wrote %s\n", qPrintable(out + QStringLiteral("/frmYear.png")));
            list.accept();
        });
        list.mfnfShowForm(9, -1, {});
    }
    gdbData.close();
    mk::Clock::setSystem();
    return ok ? 0 : 1;
}
