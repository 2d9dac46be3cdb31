// The settings catalogue and the message rows of the generated Master.dat
// hold together: every setting the program interprets exists with its type,
// card bytes never overlap and stay in their area, every stored value is in
// bounds and comes back unchanged through its template and through the card,
// and the editor can offer every value.
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/tests/NewSetFixture.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/ShiftJis.h"
#include "store/Sqlite.h"
#include "store/Vocabulary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

struct Setting {
    int type = 0, no = 0, order = 0;
    QString kind, item;
    int value = 0, inputMode = 0, address = 0, bytes = 0;
    QString valCal, showStr, toolTip, hint;
    QStringList select;  // five choice texts
    int min = 0, max = 0;
    int internal = 0, callRelay = 0, isdnRelay = 0, external = 0, l3pbx = 0;

    std::vector<std::pair<const char*, int>> values() const
    {
        return {{"fldValue", value},         {"fldInternal", internal}, {"fldCallRelay", callRelay},
                {"fldIsdnRelay", isdnRelay}, {"fldExternal", external}, {"fldL3PBX", l3pbx}};
    }
};

// The number a text begins with, as the card reader reads a scaling rule
// ("/100" after its slash) or an address (blanks skipped, rounded).
int leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?\\d+(\\.\\d+)?)"));
    const auto m = re.match(text);
    return m.hasMatch() ? int(std::lround(m.captured(1).toDouble())) : 0;
}

SetData record(const Setting& s, int v)
{
    SetData d;
    d.SetType = std::uint8_t(s.type);
    d.SetNo = std::uint8_t(s.no);
    d.Value = v;
    d.InputMode = std::uint8_t(s.inputMode);
    d.Min = s.min;
    d.Max = s.max;
    d.ShowStr = s.showStr;
    for (int i = 0; i < 5; ++i)
        d.Select[i] = s.select[i];
    return d;
}

QString showValue(const Setting& s, int v) { return gfnvGetShowValue(record(s, v)); }
int setValue(const Setting& s, const QString& text) { return gfnlGetSetValue(record(s, 0), text); }

bool isOneOf(int no, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), no) != set.end(); }

int scaleOf(const Setting& s)
{
    return s.valCal.startsWith('/') ? leadingNumber(s.valCal.mid(1)) : 1;
}

// The card bytes of a value, by the placement rules of the card image.
std::vector<int> encode(const Setting& s, int v)
{
    if (isOneOf(s.no, {1, 2, 3, 202, 203, 204, 205}))
        return {v};
    if (isOneOf(s.no, {22, 23, 24}))
        return {v ? 3 : 0};
    if (isOneOf(s.no, {37, 38, 39, 132}))
        return {std::abs(v - 1)};
    int rest = v / scaleOf(s);
    std::vector<int> out(s.bytes);
    for (int k = s.bytes - 1; k >= 1; --k) {
        const int unit = 1 << (8 * k);
        out[k] = rest / unit;
        rest %= unit;
    }
    out[0] = rest;
    return out;
}

// What the card reader makes of those bytes, tolerance included. Empty choice
// texts count with the value they convert to, so that the catalogue holds
// whether or not a reader skips them.
int decode(const Setting& s, const std::vector<int>& bytes)
{
    int v = 0;
    bool general = false;
    if (isOneOf(s.no, {1, 2, 3, 202, 203, 204, 205}))
        v = bytes[0];
    else if (isOneOf(s.no, {22, 23, 24}))
        v = bytes[0] != 0;
    else if (isOneOf(s.no, {37, 38, 39, 132}))
        v = std::abs(bytes[0] - 1);
    else {
        general = true;
        for (int i = int(bytes.size()) - 1; i >= 0; --i)
            v = v * 256 + bytes[i];
        v *= scaleOf(s);
    }
    const int d = general && s.valCal.startsWith('/') ? scaleOf(s) : leadingNumber(s.valCal);
    if (s.showStr.contains(QStringLiteral("[*/1000]秒"))) {
        if (v > 0)
            v = (v + d) / 1000 * 1000;
        return v;
    }
    for (int i = 0; i < 5; ++i) {
        const int c = s.showStr.isEmpty() ? i : setValue(s, s.select[i]);
        if (v - d <= c && c <= v + d)
            return c;
    }
    return v;
}

struct CatalogueTest : ::testing::Test {
    static inline sql::Database db;
    static inline std::map<int, Setting> settings;

    static void SetUpTestSuite()
    {
        gsbResetGlobals();  // the display conversions read the debug mode
        db.open(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), sql::Database::Mode::ReadOnly);
        auto st = db.prepare(QStringLiteral("SELECT * FROM tblSetting ORDER BY fldSetNo"));
        while (st.step()) {
            Setting s;
            s.type = st.columnInt(QStringLiteral("fldSetType"));
            s.no = st.columnInt(QStringLiteral("fldSetNo"));
            s.order = st.columnInt(QStringLiteral("fldOrder"));
            s.kind = st.columnText(QStringLiteral("fldKind"));
            s.item = st.columnText(QStringLiteral("fldItem"));
            s.value = st.columnInt(QStringLiteral("fldValue"));
            s.inputMode = st.columnInt(QStringLiteral("fldInputMode"));
            s.address = leadingNumber(st.columnText(QStringLiteral("fldAddress")));
            s.bytes = st.columnInt(QStringLiteral("fldByte"));
            s.valCal = st.columnText(QStringLiteral("fldValCal"));
            s.showStr = st.columnText(QStringLiteral("fldShowStr"));
            for (int i = 1; i <= 5; ++i)
                s.select << st.columnText(QStringLiteral("fldSelect%1").arg(i));
            s.min = st.columnInt(QStringLiteral("fldMin"));
            s.max = st.columnInt(QStringLiteral("fldMax"));
            s.toolTip = st.columnText(QStringLiteral("fldToolTip"));
            s.hint = st.columnText(QStringLiteral("fldHint"));
            s.internal = st.columnInt(QStringLiteral("fldInternal"));
            s.callRelay = st.columnInt(QStringLiteral("fldCallRelay"));
            s.isdnRelay = st.columnInt(QStringLiteral("fldIsdnRelay"));
            s.external = st.columnInt(QStringLiteral("fldExternal"));
            s.l3pbx = st.columnInt(QStringLiteral("fldL3PBX"));
            ASSERT_TRUE(settings.emplace(s.no, s).second) << "setting " << s.no << " twice";
        }
    }
    static void TearDownTestSuite()
    {
        db.close();
        settings.clear();
    }

    static bool onCard(const Setting& s) { return s.address > 0; }
};

// Chart boxes of the flow charts: the only rows of types 2-5 that are listed.
const std::set<int> chartBoxes = {101, 102, 103, 104, 105, 109, 110, 121, 122, 123, 124, 125, 126, 127,
                                  129, 130, 141, 142, 143, 151, 152, 153, 155, 156, 157};

TEST_F(CatalogueTest, EveryInterpretedSettingExistsWithItsType)
{
    std::map<int, int> wanted = {{1, 1}, {2, 1}, {3, 1}, {22, 1}, {23, 1}, {24, 1}, {37, 1}, {38, 1},
                                 {39, 1}, {131, 3}, {132, 3}, {133, 3}, {207, 8}, {208, 8}, {209, 8}};
    for (int no : chartBoxes)
        wanted[no] = no < 120 ? 2 : no < 140 ? 3 : no < 150 ? 4 : 5;
    for (int no = 202; no <= 206; ++no)
        wanted[no] = 6;
    for (int no = 211; no <= 226; ++no)
        wanted[no] = 7;
    for (const auto& [no, type] : wanted) {
        SCOPED_TRACE(no);
        ASSERT_EQ(settings.count(no), 1u);
        EXPECT_EQ(settings.at(no).type, type);
    }
    std::set<int> listedTypes;
    for (const auto& [no, s] : settings) {
        EXPECT_TRUE(s.type >= 1 && s.type <= 8) << no;
        EXPECT_TRUE(no >= 1 && no <= 255) << no;
        if (s.order >= 1 && s.order <= 100)
            listedTypes.insert(s.type);
    }
    // The settings report and every editor tab need rows to list.
    EXPECT_EQ(listedTypes, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(CatalogueTest, OnlyChartBoxesAreListedBesideTheLineSettings)
{
    for (const auto& [no, s] : settings) {
        SCOPED_TRACE(no);
        const bool listed = s.order >= 1 && s.order <= 100;
        if (s.type >= 2 && s.type <= 5) {
            EXPECT_EQ(listed, chartBoxes.count(no) == 1);
            if (listed) {
                EXPECT_FALSE(s.toolTip.isEmpty());
            }
        }
        if (s.type >= 6) {
            EXPECT_EQ(s.order, 0);
        }
        if (s.order > 0 || s.type == 6 || s.type == 8) {
            EXPECT_FALSE(s.hint.isEmpty());
        }
    }
    for (int no : {131, 132, 133})
        EXPECT_EQ(settings.at(no).order, 0) << no;
}

TEST_F(CatalogueTest, LineSettingsComeAsCompleteTriples)
{
    std::set<int> orders;
    for (const auto& [no, s] : settings) {
        if (s.type != 1)
            continue;
        SCOPED_TRACE(no);
        const int first = no - (no + 2) % 3;
        ASSERT_EQ(settings.count(first) + settings.count(first + 1) + settings.count(first + 2), 3u);
        for (int k = 0; k < 3; ++k) {
            const Setting& m = settings.at(first + k);
            EXPECT_EQ(m.type, 1);
            EXPECT_EQ(m.order, settings.at(first).order);
            EXPECT_EQ(m.kind.isEmpty(), k != 0);
        }
        if (no == first) {
            EXPECT_TRUE(orders.insert(s.order).second) << "order shared by two parameters";
            EXPECT_FALSE(s.kind.isEmpty());
        }
        // A line without the parameter keeps it off the card.
        EXPECT_EQ(onCard(s), !s.item.isEmpty() || no == 2);
    }
    EXPECT_TRUE(settings.at(2).item.isEmpty());  // follows setting 1, shown grey
    // Choosing an answer line kind loads that kind into settings 1 and 2 too.
    for (int no : {1, 2}) {
        const Setting& s = settings.at(no);
        EXPECT_EQ(s.internal, 0);
        EXPECT_EQ(s.callRelay, 1);
        EXPECT_EQ(s.isdnRelay, 2);
        EXPECT_EQ(s.external, 3);
        EXPECT_LT(s.order, 100);
    }
}

TEST_F(CatalogueTest, CardBytesStayInTheirAreaAndNeverOverlap)
{
    std::map<int, int> owner;  // card byte -> setting
    for (const auto& [no, s] : settings) {
        SCOPED_TRACE(no);
        const bool ownEncoding = isOneOf(no, {1, 2, 3, 22, 23, 24, 37, 38, 39, 132, 202, 203, 204, 205});
        if (isOneOf(no, {131, 133, 206}) || s.type >= 7) {
            EXPECT_FALSE(onCard(s));
            continue;
        }
        if (!onCard(s))
            continue;
        int from = 192, to = 251;
        if (no <= 3)
            from = 189, to = 191;
        else if (s.type == 1)
            from = 112, to = 188;
        else if (no >= 202 && no <= 205)
            from = 252, to = 255;
        EXPECT_TRUE(s.type <= 5 || (no >= 202 && no <= 205));
        const int width = ownEncoding ? 1 : s.bytes;
        EXPECT_GE(width, 1);
        if (ownEncoding) {
            EXPECT_EQ(s.bytes, 1);
        }
        for (int b = s.address; b < s.address + width; ++b) {
            EXPECT_TRUE(b >= from && b <= to) << "byte " << b;
            const auto [it, fresh] = owner.emplace(b, no);
            EXPECT_TRUE(fresh) << "byte " << b << " also holds setting " << it->second;
        }
        if (!ownEncoding && !s.valCal.isEmpty()) {
            EXPECT_TRUE(s.valCal.startsWith('/'));
            EXPECT_GT(scaleOf(s), 0);
        }
    }
    for (int no = 202; no <= 205; ++no)
        EXPECT_EQ(settings.at(no).address, 250 + no - 200) << no;
    for (int no = 1; no <= 3; ++no)
        EXPECT_EQ(settings.at(no).address, 188 + no) << no;
}

// Every stored value (default, factory and the initial value of each line
// kind) is in bounds, shows and reads back as itself, and survives the card.
TEST_F(CatalogueTest, StoredValuesFitBoundsTemplateAndCard)
{
    for (const auto& [no, s] : settings) {
        ASSERT_LE(s.min, s.max) << no;
        for (const auto& [column, v] : s.values()) {
            SCOPED_TRACE(QStringLiteral("setting %1 %2 = %3").arg(no).arg(column).arg(v).toStdString());
            EXPECT_TRUE(v >= s.min && v <= s.max);
            if (s.type == 7 || s.type == 8)
                continue;
            EXPECT_EQ(setValue(s, showValue(s, v)), v);
            if (!onCard(s))
                continue;
            const auto bytes = encode(s, v);
            for (int b : bytes)
                EXPECT_TRUE(b >= 0 && b <= 255) << "byte " << b;
            EXPECT_EQ(v % scaleOf(s), 0);
            EXPECT_EQ(decode(s, bytes), v);
        }
    }
}

// Whole seconds anywhere in range come back from the card as they went: the
// reader rounds these templates to the second with the scale as tolerance.
TEST_F(CatalogueTest, SecondValuesSurviveTheCardOverTheirWholeRange)
{
    for (const auto& [no, s] : settings) {
        if (!onCard(s) || !s.showStr.contains(QStringLiteral("[*/1000]秒")))
            continue;
        EXPECT_LT(scaleOf(s), 1000) << no;
        for (int v = (s.min + 999) / 1000 * 1000; v <= s.max; v += 1000) {
            const auto bytes = encode(s, v);
            EXPECT_LT(bytes.back(), 256) << no << " " << v;
            EXPECT_EQ(decode(s, bytes), v) << no;
        }
    }
}

TEST_F(CatalogueTest, TemplatesAndChoicesSuitTheInputPanel)
{
    static const QRegularExpression form(QStringLiteral("^(0,)?(\\[\\*\\][^\\[]*|\\[\\*/[1-9]\\d*\\][^\\[]*)$"));
    for (const auto& [no, s] : settings) {
        if (s.type == 7 || s.type == 8)
            continue;
        SCOPED_TRACE(no);
        EXPECT_TRUE(s.showStr.isEmpty() || form.match(s.showStr).hasMatch()) << s.showStr.toStdString();
        if (s.showStr.startsWith(QStringLiteral("0,"))) {
            EXPECT_FALSE(s.select[0].isEmpty());
            EXPECT_EQ(s.min, 0);
        }
        switch (s.inputMode) {
        case 0:
        case 4: {  // ten-key: a number template, limits within 16 bits
            ASSERT_FALSE(s.showStr.isEmpty());
            for (int limit : {s.min, s.max}) {
                const int shown = gfniGetNumber(showValue(s, limit));
                EXPECT_TRUE(shown >= -32768 && shown <= 32767);
            }
            break;
        }
        case 1:
        case 3: {  // choice list: the options cover the range, the value is one of them
            std::set<int> offered;
            for (const QString& c : s.select)
                if (!c.isEmpty())
                    offered.insert(setValue(s, c));
            if (s.showStr.isEmpty()) {
                EXPECT_EQ(s.min, 0);
                for (int v = s.min; v <= s.max; ++v)
                    EXPECT_FALSE(s.select[v].isEmpty()) << "no text for " << v;
            }
            for (int v : offered)
                EXPECT_TRUE(v >= s.min && v <= s.max);
            for (const auto& [column, v] : s.values())
                EXPECT_EQ(offered.count(v), 1u) << column;
            break;
        }
        case 2:  // repeat count: the ten options 0-9
            EXPECT_TRUE(s.min >= 0 && s.max <= 9);
            break;
        default:
            ADD_FAILURE() << "input mode " << s.inputMode;
        }
    }
}

// The card reader's tolerance would turn a small value into an empty choice's
// value; proves the helper above models that, so the checks mean something.
TEST_F(CatalogueTest, ReaderModelSnapsSmallValuesToAnEmptyChoice)
{
    Setting s;
    s.no = 50;
    s.bytes = 1;
    s.valCal = QStringLiteral("/100");
    s.showStr = QStringLiteral("[*]ms");
    s.select = QStringList(5, QString());
    EXPECT_EQ(decode(s, encode(s, 100)), 0);
    EXPECT_EQ(decode(s, encode(s, 300)), 300);
    s.showStr = QStringLiteral("[*/1000]秒");
    s.valCal = QStringLiteral("/1000");
    EXPECT_EQ(decode(s, {3}), 4000);  // why a seconds value must not be scaled by 1000
}

TEST_F(CatalogueTest, MessageRowsMatchTheFlowCharts)
{
    const QStringList common = {QStringLiteral("挨拶"),       QStringLiteral("終了案内"), QStringLiteral("選択案内"),
                                QStringLiteral("転送先不応答"), QStringLiteral("転送先話中"), QStringLiteral("選択繰返"),
                                QStringLiteral("選択終了"),     QStringLiteral("転送繰返"), QStringLiteral("転送終了"),
                                QStringLiteral("保留音")};
    auto name = [&](int ch) {
        return db.scalarText(QStringLiteral("SELECT fldName FROM tblMessage WHERE fldCh = ?1"), ch);
    };
    for (int ch = 1; ch <= 10; ++ch)
        EXPECT_EQ(name(ch), common[ch - 1]) << ch;

    // A range caption shows the first name less its suffix: every name of the
    // range carries a suffix of that length after one shared stem.
    struct Range { int from, to, cut; };
    for (const Range r : {Range{11, 15, 1}, {21, 29, 2}, {31, 60, 2}, {61, 69, 1}, {71, 79, 1}, {81, 89, 1}}) {
        const QString stem = name(r.from).chopped(r.cut);
        EXPECT_FALSE(stem.isEmpty());
        std::set<QString> names;
        for (int ch = r.from; ch <= r.to; ++ch) {
            EXPECT_EQ(name(ch).chopped(r.cut), stem) << ch;
            names.insert(name(ch));
        }
        EXPECT_EQ(int(names.size()), r.to - r.from + 1) << r.from;
    }

    // Answer-only marks only channels that have a box on its chart.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldAnsOnly <> 0 "
                                          "AND NOT (fldCh IN (1, 2) OR fldCh BETWEEN 81 AND 89)")),
              0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldAnsOnly <> 0")), 11);
    // Each mode's own guidance belongs to it; transfer-only plays arrival guidance.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldAnsTrans <> 0 AND fldType = 3")), 5);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldAnsTree <> 0 "
                                          "AND fldType IN (4, 5, 6)")),
              40);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldTreeAnsOnly <> 0 "
                                          "AND (fldAnsTree = 0 OR fldType IN (7, 8))")),
              0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldTransOnly <> 0 AND fldType <> 8")), 0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldOperation <> 0")), 2);
}

TEST_F(CatalogueTest, SamplesAreNamedByChannelAndFitTheTextColumn)
{
    auto st = db.prepare(QStringLiteral("SELECT fldCh, fldType, fldComment, fldFileName FROM tblMessage"));
    int samples = 0;
    while (st.step()) {
        const int ch = st.columnInt(0);
        const QString text = st.columnText(2), file = st.columnText(3);
        SCOPED_TRACE(ch);
        EXPECT_LE(gfniLenB(text), 500);
        if (file.isEmpty()) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        ++samples;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(file, QStringLiteral("[SamplePath]\\MSG_%1.wav").arg(ch, 2, 10, QLatin1Char('0')));
        EXPECT_NE(st.columnInt(1), 0);
    }
    EXPECT_GT(samples, 0);
    // The factory card image needs the sample of channel 89.
    EXPECT_FALSE(db.scalarText(QStringLiteral("SELECT fldFileName FROM tblMessage WHERE fldCh = 89")).isEmpty());
}

TEST_F(CatalogueTest, GroupsCarryNamesAndTheirFixedGuidance)
{
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroup WHERE fldGroupName = ''")), 0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(DISTINCT fldGroupName) FROM tblGroup")),
              db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroup")));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldMessage FROM tblGroup WHERE fldGroupNo = 50")), 93);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldMessage FROM tblGroup WHERE fldGroupNo = 100")), 20);
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT fldGroupName FROM tblGroup WHERE fldGroupNo = 3")),
              QStringLiteral("登録パターン Ａ３"));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblTelephone WHERE fldName = ''")), 0);
}

// A new working database made from the catalogue loads into the settings
// state and goes through every recompute without an internal error.
using CatalogueLoad = mk::test::NewSetFixture;

TEST_F(CatalogueLoad, NewSettingsSetLoadsWithoutAFatalReport)
{
    EXPECT_NO_THROW({
        gsbGetSettingData();
        mk::recompute::beforeCardWrite();
        mk::recompute::flowChartRedraw();
    });
    // Selection transfer alone, extension answer lines, no transfer line, a
    // two-level tree that is switched off.
    EXPECT_TRUE(gfAnsTrans);
    EXPECT_FALSE(gfAnsTree || gfTransOnly || gfAnsOnly || gfTimer);
    EXPECT_EQ(glAnsLine, 0);
    EXPECT_EQ(glTransLine, 10);
    EXPECT_TRUE(gfTwoStep);
    EXPECT_FALSE(gfTreeAnsOnly);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 133")), 0);
    // Nothing configured yet: a call can only end after the selection.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 221")), 1);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 222")), 1);
    // The common messages of the mode that is on are needed and in use.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldCh BETWEEN 1 AND 10 "
                                               "AND fldNecessary <> 0 AND fldUse <> 0")),
              10);
    EXPECT_FALSE(gfDataChange);
}

} // namespace
