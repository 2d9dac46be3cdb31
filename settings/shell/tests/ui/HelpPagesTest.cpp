// The help pages the screens open: one for every topic number a screen
// passes, each with its title, and every link between them leads to a page.
#include "card/CardEngine.h"
#include "core/PldCore.h"
#include "store/MsgBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString readPage(const QString& name) { return readFile(QStringLiteral(MK_HELP_SOURCE_DIR) + name); }

// The result numbers a cell names: "100", "604～607", "608・609", "1000、そのほか".
std::set<int> codesIn(const QString& cell)
{
    std::set<int> codes;
    static const QRegularExpression whole(QStringLiteral("^([0-9、・～]+)(?:、そのほか)?$"));
    const auto m = whole.match(cell);
    if (!m.hasMatch())
        return codes;
    auto nums = QRegularExpression(QStringLiteral("(\\d+)(?:～(\\d+))?")).globalMatch(m.captured(1));
    while (nums.hasNext()) {
        const auto n = nums.next();
        const int from = n.captured(1).toInt();
        const int to = n.captured(2).isEmpty() ? from : n.captured(2).toInt();
        for (int c = from; c <= to; ++c)
            codes.insert(c);
    }
    return codes;
}

// A table's rows as their cells' texts.
std::vector<QStringList> rowsOf(const QString& table)
{
    std::vector<QStringList> rows;
    auto it = QRegularExpression(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption)
                  .globalMatch(table);
    while (it.hasNext()) {
        QStringList cells;
        auto c = QRegularExpression(QStringLiteral("<td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption)
                     .globalMatch(it.next().captured(1));
        while (c.hasNext())
            cells << c.next().captured(1);
        if (!cells.isEmpty())
            rows.push_back(cells);
    }
    return rows;
}

// The first line of a catalogue box as the help quotes it: a parameter as
// "…", and a line that is only the quoted parameter joined to the next.
QString quotedBox(int no, const QString& param)
{
    mk::MsgBoxRequest box;
    if (!mk::catalogueBox(no, param, {}, box))
        return {};
    const QStringList lines = box.text.split(u'\n');
    QString first = lines.value(0);
    if (!param.isEmpty())
        first.replace(param, QStringLiteral("…"));
    if (first == QStringLiteral("'…'"))
        first += lines.value(1);
    return first;
}

// A catalogue message's whole text, its lines joined.
QString catalogueText(int no)
{
    mk::MsgBoxRequest box;
    mk::catalogueBox(no, {}, {}, box);
    return box.text.remove(u'\n');
}

// The catalogue messages the card screen's code shows, from its sources:
// the number, and whether a parameter goes with it.
std::set<std::pair<int, bool>> cardScreenMessages()
{
    const QString root = QStringLiteral(MK_HELP_SOURCE_DIR "../");
    std::map<QString, int> numbers;
    auto def = QRegularExpression(QStringLiteral("inline constexpr int (\\w+) = (\\d+);"))
                   .globalMatch(readFile(root + QStringLiteral("settings/store/Numbers.h")));
    while (def.hasNext()) {
        const auto m = def.next();
        numbers.emplace(m.captured(1), m.captured(2).toInt());
    }
    std::set<std::pair<int, bool>> used;
    QDirIterator files(root + QStringLiteral("settings/card"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QStringLiteral("/tests/")))
            continue;
        auto use = QRegularExpression(QStringLiteral("msgno::(\\w+)\\s*(,?)")).globalMatch(readFile(path));
        while (use.hasNext()) {
            const auto m = use.next();
            const QString name = m.captured(1);
            EXPECT_TRUE(numbers.count(name)) << name.toStdString();
            if (numbers.count(name))
                used.emplace(numbers[name], !m.captured(2).isEmpty());
        }
    }
    return used;
}
} // namespace

TEST(HelpPages, EveryTopicHasATitledPageAndEveryLinkLeadsToAPage)
{
    // The topics the screens, the main menu and the print dialog open.
    QList<int> topics{1, 2};
    for (int t = 5; t <= 37; ++t)
        topics << t;
    for (int t : topics) {
        const QString page = readPage(QStringLiteral("%1.html").arg(t));
        ASSERT_FALSE(page.isEmpty()) << "topic " << t;
        const auto title = QRegularExpression(QStringLiteral("<title>(.+)</title>")).match(page);
        const auto heading = QRegularExpression(QStringLiteral("<h2>(.+)</h2>")).match(page);
        ASSERT_TRUE(title.hasMatch() && heading.hasMatch()) << "topic " << t;
        EXPECT_EQ(title.captured(1), heading.captured(1)) << "topic " << t;
    }
    const QStringList pages = QDir(QStringLiteral(MK_HELP_SOURCE_DIR)).entryList({QStringLiteral("*.html")});
    for (const QString& name : pages) {
        const QString page = readPage(name);
        auto it = QRegularExpression(QStringLiteral("href=\"([^\"#]+)")).globalMatch(page);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(pages.contains(target)) << name.toStdString() << " links to " << target.toStdString();
        }
    }
    // The index reaches every topic page.
    for (int t : topics)
        EXPECT_TRUE(readPage(QStringLiteral("index.html")).contains(QStringLiteral("href=\"%1.html\"").arg(t))) << t;
}

// The card screen's page of results: every state its card-name field shows
// and every result number a box can end with is there, with what to do, and
// each row says what the program shows for its numbers.
TEST(HelpPages, TheResultPageCoversEveryCardStateAndResultNumber)
{
    const QString page = readPage(QStringLiteral("38.html"));
    ASSERT_FALSE(page.isEmpty());
    const QStringList tables = page.split(QStringLiteral("<table"));
    ASSERT_GE(tables.size(), 3);
    const auto states = rowsOf(tables[1]);
    const auto results = rowsOf(tables[2]);
    std::set<int> covered;
    for (const auto* rows : {&states, &results})
        for (const QStringList& row : *rows)
            for (const QString& cell : row)
                for (int c : codesIn(cell))
                    covered.insert(c);

    // The card-name field: each number's row shows the caption the field shows.
    for (const QStringList& row : states)
        for (int code : codesIn(row.value(1))) {
            const mk::card::RefreshView view = mk::card::statusView(code);
            EXPECT_TRUE(view.errorVisible && row.value(0).contains(QStringLiteral("「") + view.errorCaption + QStringLiteral("」")))
                << code << " " << row.value(0).toStdString();
        }

    // A failed step: a number the box replaces by a catalogue message has
    // that message in its row; a row quoting such a message holds only the
    // numbers that show it.
    std::set<int> replacing;
    for (int code = 1; code <= 1000; ++code)
        if (const int no = mk::card::failureMessageNo(code))
            replacing.insert(no);
    for (const QStringList& row : results) {
        const QString text = row.join(QString());
        for (int code : codesIn(row.value(0))) {
            if (const int no = mk::card::failureMessageNo(code)) {
                EXPECT_TRUE(text.contains(QStringLiteral("「") + catalogueText(no) + QStringLiteral("」")))
                    << code << " shows message " << no << ": " << text.toStdString();
            }
            for (int no : replacing) {
                EXPECT_FALSE(mk::card::failureMessageNo(code) != no
                             && text.contains(QStringLiteral("「") + quotedBox(no, {}) + QStringLiteral("」")))
                    << code << " does not show message " << no << ": " << text.toStdString();
            }
        }
    }

    // The answer はい repairs exactly the states the card-name field asks to repair.
    std::set<int> saidRepaired;
    for (const auto* rows : {&states, &results})
        for (const QStringList& row : *rows) {
            const QString text = row.join(QString());
            if (!text.contains(QStringLiteral("「はい」で修復")) && !text.contains(QStringLiteral("修復の確認")))
                continue;
            for (const QString& cell : row)
                for (int code : codesIn(cell)) {
                    saidRepaired.insert(code);
                    EXPECT_TRUE(mk::card::statusView(code).errorTip.contains(QStringLiteral("修復してください")))
                        << code << " is not offered a repair: " << text.toStdString();
                }
        }
    for (int code = 100; code <= 1000; ++code) {
        if (mk::card::statusView(code).errorTip.contains(QStringLiteral("修復してください"))) {
            EXPECT_TRUE(saidRepaired.count(code)) << code << " is offered a repair the page does not name";
        }
    }

    const std::string unknown = pld::pldErrorMessage(9999);
    for (int code = 1; code <= 1000; ++code) {
        const std::string text = pld::pldErrorMessage(code);
        if (text.empty() || text == unknown)
            continue;
        EXPECT_TRUE(covered.count(code)) << code << " " << text;
        const mk::card::RefreshView view = mk::card::statusView(code);
        if (view.errorVisible) {
            EXPECT_TRUE(page.contains(QStringLiteral("「") + view.errorCaption + QStringLiteral("」")))
                << code << " " << view.errorCaption.toStdString();
        }
    }
}

// Every box the card screen shows from the catalogue is quoted by the card
// screen's help, with what it means and what to do.
TEST(HelpPages, TheCardScreenHelpExplainsEveryMessageItShows)
{
    const QString page = readPage(QStringLiteral("38.html"));
    const auto used = cardScreenMessages();
    // The scan finds what the card screen is known to show.
    for (int no : {106, 122, 123, 127})
        EXPECT_TRUE(used.count({no, false})) << no;
    EXPECT_TRUE(used.count({24, true}) && used.count({24, false}));
    for (const auto& [no, withParam] : used) {
        const QString quoted = quotedBox(no, withParam ? QStringLiteral("PARAM") : QString());
        ASSERT_FALSE(quoted.isEmpty()) << no;
        EXPECT_TRUE(page.contains(QStringLiteral("「") + quoted)) << no << " " << quoted.toStdString();
    }
    // Every page of the card screen's tabs leads there.
    for (int topic : {21, 25, 26, 27, 28, 31, 36})
        EXPECT_TRUE(readPage(QStringLiteral("%1.html").arg(topic)).contains(QStringLiteral("href=\"38.html#messages\"")))
            << topic;
}
