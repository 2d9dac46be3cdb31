// The help pages the screens open: one for every topic number a screen
// passes, each with its title, and every link between them leads to a page.
#include "card/CardEngine.h"
#include "core/PldCore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {
QString readPage(const QString& name)
{
    QFile f(QStringLiteral(MK_HELP_SOURCE_DIR) + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
// and every result number a box can end with is there, with what to do.
TEST(HelpPages, TheResultPageCoversEveryCardStateAndResultNumber)
{
    const QString page = readPage(QStringLiteral("38.html"));
    ASSERT_FALSE(page.isEmpty());
    // Numbers stand in cells of their own: "100", "604～607", "608・609", "1000、そのほか".
    std::set<int> covered;
    auto cells = QRegularExpression(QStringLiteral("<td>([0-9、・～]+)(?:、そのほか)?</td>")).globalMatch(page);
    while (cells.hasNext()) {
        auto nums = QRegularExpression(QStringLiteral("(\\d+)(?:～(\\d+))?")).globalMatch(cells.next().captured(1));
        while (nums.hasNext()) {
            const auto n = nums.next();
            const int from = n.captured(1).toInt();
            const int to = n.captured(2).isEmpty() ? from : n.captured(2).toInt();
            for (int c = from; c <= to; ++c)
                covered.insert(c);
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
