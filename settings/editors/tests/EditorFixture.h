/*
 * Puts a fresh settings set behind every test derived from the fixture and gives the tests short
 * strings to compare. The helpers write straight to the tables through gdbData, past the editors'
 * own code, so counters and change flags the editors keep do not follow; a test that depends on
 * them sets them itself. The reading helpers turn rows into text such as "1:1:61:71", which lets
 * one comparison cover a whole row or group.
 */
#pragma once
// A new settings set for the editors' tests, with helpers to set line and
// tree settings and to look at groups, steps and destinations.
#include "store/Database.h"
#include "store/tests/NewSetFixture.h"
#include "sound/RiffWriter.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/TelData.h"

#include <QFile>
#include <QStringList>

namespace mk::test {

// A mu-law voice file of ms milliseconds.
inline void writeVoice(const QString& path, int ms)
{
    // Eight samples per millisecond is the 8000 Hz rate of mu-law telephone sound, so 500 ms gives
    // 4000 samples. 0xFF is the mu-law code for zero level, which makes the file silent.
    const std::vector<std::uint8_t> samples(static_cast<size_t>(ms) * 8, 0xFF);
    const auto bytes = mk::sound::makeMuLawWave(samples);
    QFile f(path);
    // A failed open leaves this helper but not the calling test, which runs on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class EditorFixture : public NewSetFixture {
protected:
    void SetUp() override
    {
        NewSetFixture::SetUp();
        // The settings globals must be read after the base class has made the new set; before that
        // they would not belong to it.
        gsbGetSettingData();
    }
    // Stores a setting and reloads the settings globals.
    static void setting(int no, int value)
    {
        // An UPDATE changes an existing setting but adds none, so a number absent from tblSetting
        // has no effect.
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
        gsbGetSettingData();
    }
    static TelData tel(int kind, const QString& name, const QString& number, int gain = 0)
    {
        return TelData{0, name, number, std::uint8_t(kind), std::uint8_t(gain)};
    }
    // "select:trans:call:arrival" of every step of group g, in select order.
    static QStringList steps(int g)
    {
        QStringList out;
        auto st = gdbData.prepare(QStringLiteral("SELECT fldSelectNo, fldTransNo, fldMsgCall, fldMsgArrival FROM "
                                                 "tblGroupStep WHERE fldGroupNo = ?1 ORDER BY fldSelectNo"));
        st.bind(1, g);
        // An empty group gives an empty list, which the tests check with isEmpty().
        while (st.step())
            out << QStringLiteral("%1:%2:%3:%4").arg(st.columnText(0)).arg(st.columnInt(1)).arg(st.columnInt(2)).arg(
                st.columnInt(3));
        return out;
    }
    static void addStep(int g, const QString& select, int trans, int call = 0, int arrival = 0)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     g, select, trans, call, arrival);
    }
    static void setTel(int no, int kind, const QString& name, const QString& number, int gain = 0)
    {
        // The row must exist already, and giTelCount is left as it was.
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = ?1, fldTelephone = ?2, fldTelType = ?3, "
                                    "fldTalkGain = ?4 WHERE fldTelNo = ?5"),
                     name, number, kind, gain, no);
    }
    static QString telRow(int no)
    {
        auto st = gdbData.prepare(QStringLiteral("SELECT fldComment, fldTelephone, fldTelType, fldTalkGain FROM "
                                                 "tblTelephone WHERE fldTelNo = ?1"));
        st.bind(1, no);
        if (!st.step())
            return QStringLiteral("<none>");
        // Name and number go in with one arg call, so a name that contains "%2" is not mistaken
        // for the number's place.
        return QStringLiteral("%1|%2|%3|%4").arg(st.columnText(0), st.columnText(1)).arg(st.columnInt(2)).arg(
            st.columnInt(3));
    }
    // fldMessage and fldAnsOnly of a group as "message/ansOnly".
    static QString group(int g)
    {
        auto st = gdbData.prepare(QStringLiteral("SELECT fldMessage, fldAnsOnly FROM tblGroup WHERE fldGroupNo = ?1"));
        st.bind(1, g);
        return st.step() ? QStringLiteral("%1/%2").arg(st.columnInt(0)).arg(st.columnInt(1)) : QStringLiteral("<none>");
    }
    static void setGroup(int g, int message, bool ansOnly = false)
    {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1, fldAnsOnly = ?2 WHERE fldGroupNo = ?3"),
                     message, ansOnly, g);
    }
};

} // namespace mk::test
