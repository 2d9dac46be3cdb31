// The help pages the screens open: one for every topic number a screen
// passes, each with its title, and every link between them leads to a page.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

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
