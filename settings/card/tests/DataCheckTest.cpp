// The pre-write data check: small variations of a settings set and the
// findings they give, in order, with their levels.
#include "card/CardEngine.h"
#include "card/tests/CardFixture.h"
#include "card/CardInfo.h"
#include "card/DataCheck.h"

#include <QFile>

#include <array>
#include <optional>

using namespace mk::card;

namespace {

// Prepares a database with the card table filled, which the check needs. A test that calls
// freshDatabase again must also call copyCardTable again before checking.
class DataCheckTest : public mk::test::CardFixture {
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        copyCardTable();
    }
    // Flattens each finding to "kind|text|level" so that one list comparison covers content, order
    // and level.
    static QStringList run(CheckMode mode)
    {
        QStringList out;
        for (const Finding& f : checkDataFindings(mode))
            out << QStringLiteral("%1|%2|%3").arg(f.kind, f.text).arg(f.level);
        return out;
    }
    // Sets what is to be written to a channel. The channel's row in tblCard is its number plus
    // 100, so channel 81 is row 181.
    static void plan(int ch, const QString& what)
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), what, 100 + ch);
    }
};

// The setUp function changes a fresh database, and the findings are the complete expected list in
// order.
struct CheckCase {
    const char* name;
    std::function<void()> setUp;
    QStringList findings;
};

} // namespace

// Each row starts from a new set with setting 202 switched off, so a finding comes from what the
// row itself changes. With nothing switched on, the lack of any answering mode is the finding.
TEST_F(DataCheckTest, RegisteredDataFindings)
{
    const QString noMode = QStringLiteral("応答モード|使用する応答モードが１つも選択されていません。|1");
    const std::vector<CheckCase> cases = {
        {"nothing in use", [] {}, {noMode}},
        {"transfer-only without a line or numbers",
         [] { setSetting(204, 1); },
         {"転送専用|転送回線の設定がされていません。|1", "転送専用|転送専用の登録が１つもありません。|1"}},
        {"selection groups with faults",
         [] {
             // Group 2 is reported before group 1: the check for a missing message goes through
             // the groups before the check for a missing transfer does.
             setSetting(202, 1);
             setGroup(1, 11);   // guidance, no destination
             setGroup(2, 0);
             addStep(2, QStringLiteral("1"), 1);
             setTel(1, QStringLiteral("100"), 1);
         },
         {"選択転送|登録パターン Ａ２はメッセージが指定されていません。|1",
          "選択転送|登録パターン Ａ１は転送設定がされていません。|1"}},
        {"schedule uses a mode that is off, once however many steps",
         [] {
             // Setting 205 and the used channel 81 supply an answering mode, which keeps that
             // finding out of the list. The seven weekday steps all need selection transfer, which
             // is off, and must give one finding, not seven.
             setSetting(205, 1);
             gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 81"));
             setSetting(206, 1);
             for (int w = 1; w <= 7; ++w)
                 addDayStep(w, 8, 0, 17);
         },
         {"選択転送|選択転送の使用が設定されていません。|1", "年間タイマー|祝日スケジュールは内容が登録されていません。|2"}},
        {"planned message files",
         [] {
             // ERROR gives "cannot be written", while NOFILE and a path that does not exist both
             // give "missing". ERASE needs no file and gives nothing.
             setSetting(205, 1);
             gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 81"));
             plan(81, QStringLiteral("ERROR"));
             plan(82, QStringLiteral("NOFILE"));
             plan(83, gsAppPath + QStringLiteral("gone.wav"));
             plan(84, QStringLiteral("ERASE"));
         },
         {"メッセージ|応答専用１メッセージの音声ファイルは書き込みできません。|2",
          "メッセージ|応答専用２メッセージの音声ファイルがありません。|2",
          "メッセージ|応答専用３メッセージの音声ファイルがありません。|2"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshDatabase();
        copyCardTable();
        setSetting(202, 0);  // on in a new set
        c.setUp();
        // Has to stay between the row's changes and the check, so that the check works on the
        // changed settings.
        gsbGetSettingData();
        EXPECT_EQ(run(CheckMode::Registered), c.findings) << run(CheckMode::Registered).join(u'\n').toStdString();
    }
}

// The installation test needs destinations unless setting 1 is 3 and setting 3 is 0. The exemption
// does not cover the message files: channels 93 and 94 are still checked, and their faults are
// level 1 where the registered-data check above gives level 2.
TEST_F(DataCheckTest, InstallationTestFindings)
{
    const std::vector<CheckCase> cases = {
        {"no destinations", [] {}, {"工事試験|工事試験の転送先登録がありません。|1"}},
        {"answer-only line without transfer is exempt",
         [] {
             setSetting(1, 3);
             setSetting(3, 0);
         },
         {}},
        {"exempt, but its message file is missing",
         [] {
             setSetting(1, 3);
             setSetting(3, 0);
             plan(93, QStringLiteral("NOFILE"));
             plan(94, QStringLiteral("ERROR"));
         },
         {"工事試験|工事試験用の着信案内メッセージの音声ファイルは書き込みできません。|1",
          "工事試験|工事試験用の応答メッセージの音声ファイルがありません。|1"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshDatabase();
        copyCardTable();
        c.setUp();
        gsbGetSettingData();
        EXPECT_EQ(run(CheckMode::Operation), c.findings) << run(CheckMode::Operation).join(u'\n').toStdString();
    }
}

// Rows the check relies on are not optional: without them it throws instead of returning findings.
// The card table is copied again in between so that the missing group row is what the second check
// meets.
TEST_F(DataCheckTest, MissingTemplateRowsEndTheProgram)
{
    gdbData.exec(QStringLiteral("DELETE FROM tblCard WHERE fldNo = 52"));
    EXPECT_THROW(checkDataFindings(CheckMode::Registered), mk::ProgramTerminated);
    copyCardTable();
    gdbData.exec(QStringLiteral("DELETE FROM tblGroup WHERE fldGroupNo = 50"));
    EXPECT_THROW(checkDataFindings(CheckMode::Operation), mk::ProgramTerminated);
}

// The unit's version bytes are compared with the data's. 0.0.1 and 0.5.0 are too old and 1.0.0 is
// not, but three zeros or three FF bytes mean that no version is known and give no warning.
TEST_F(DataCheckTest, UnitProgramOlderThanTheDataIsAWarningInBothModes)
{
    const QString old = QStringLiteral("カードデータ|本体のバージョンが古いため、データが使用できません。|1");
    const QString readCard = CardEngine::appFile(QStringLiteral("ReadCard.dat"));
    struct VersionCase {
        const char* name;
        std::optional<std::array<int, 3>> cpu;   // the unit's version bytes; none: no card data file
        bool tooOld;
    } cases[] = {
        {"0.5.0", std::array{0, 5, 0}, true},   // shown as "Ver.-.--" like a card without a version
        {"0.0.1", std::array{0, 0, 1}, true},
        {"1.0.0", std::array{1, 0, 0}, false},
        {"no version", std::array{0, 0, 0}, false},   // the reader takes it
        {"erased", std::array{0xFF, 0xFF, 0xFF}, false},
        {"no card data", std::nullopt, false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the row before; otherwise the row without card data would be checked
        // against an old one.
        QFile::remove(readCard);
        if (c.cpu) {
            // Builds the smallest file the row needs: zeros at full size, the eight-character mark
            // at the start, which replaces eight bytes and so keeps the size, and the two
            // versions.
            QByteArray file(int(kCardDataFileSize), '\0');
            file.replace(0, 8, "ENL-5861");
            for (int i = 0; i < 3; ++i) {
                file[int(pld::kFileOffAA + pld::kOffCpuVer) + i] = char((*c.cpu)[i]);
                file[int(pld::kFileOffAA + pld::kOffPcVer) + i] = char(kDataVersion[i]);
            }
            mk::test::writeBytes(readCard, file);
        }
        // The file serves both modes, while the database and the information list are built anew
        // for each.
        for (CheckMode mode : {CheckMode::Registered, CheckMode::Operation}) {
            freshDatabase();
            copyCardTable();
            setSetting(202, 0);
            pfnlSetCardInfo(readCard);   // the list as the card screen shows it
            gsbGetSettingData();
            const QStringList found = run(mode);
            // Other findings may be in the list as well, so the test looks for this one and then
            // requires it to be first.
            EXPECT_EQ(found.contains(old), c.tooOld) << found.join(u'\n').toStdString();
            if (c.tooOld) {
                EXPECT_EQ(found.first(), old);   // first, under the card data
            }
        }
    }
}
