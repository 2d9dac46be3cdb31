// The folder picker's rules: the name offered, the checks of a typed name,
// and the message list of a folder.
#include "card/tests/CardFixture.h"
#include "card/FolderPicker.h"
#include "core/MessageFile.h"
#include "store/ShiftJis.h"

#include <QDir>

using namespace mk::card;

namespace {
struct FolderPicker : mk::test::CardFixture {};
}

TEST_F(FolderPicker, NamesOfferedAndChecked)
{
    // With the plain name and "(2)" both taken, the suggestion has to count on to "(3)"; a name
    // nobody uses comes back unchanged. The first folder also serves the Exists case below.
    QDir(gsAppPath).mkdir(QStringLiteral("新しいフォルダ"));
    QDir(gsAppPath).mkdir(QStringLiteral("新しいフォルダ (2)"));
    EXPECT_EQ(suggestFolderName(gsAppPath, QStringLiteral("新しいフォルダ")), QStringLiteral("新しいフォルダ (3)"));
    EXPECT_EQ(suggestFolderName(gsAppPath, QStringLiteral("音声")), QStringLiteral("音声"));

    // gsAppPath is ASCII: fill up to exactly 240 bytes with full-width letters of 2 bytes.
    const int room = 240 - gfniLenB(gsAppPath);
    // An odd room needs one ASCII letter to end exactly on the limit: a path of 31 bytes leaves
    // 209, so 104 wide letters make 208 and the "a" the last one. The name is only checked, never
    // created.
    const QString fits = QString(room / 2, QChar(u'あ')) + (room % 2 ? QStringLiteral("a") : QString());
    struct Case {
        QString name;
        FolderNameCheck check;
    };
    // The explicit length 3 keeps the NUL inside the string, where a conversion without it would
    // stop after "a". A lone NUL is one character long, so it must count as bad and not as empty.
    // The last two cases sit on either side of the limit: 240 bytes pass, 241 do not.
    const std::vector<Case> cases = {
        {QStringLiteral("音声：控え"), FolderNameCheck::Ok},  // a full-width colon is fine
        {QStringLiteral("a:b"), FolderNameCheck::BadCharacter},
        {QStringLiteral("a\"b"), FolderNameCheck::BadCharacter},
        {QStringLiteral("a/b"), FolderNameCheck::BadCharacter},
        {QStringLiteral("a|b"), FolderNameCheck::BadCharacter},
        {QString::fromUtf16(u"a\u0000b", 3), FolderNameCheck::BadCharacter},
        {QString(QChar(u'\u0000')), FolderNameCheck::BadCharacter},
        {QStringLiteral("a\nb"), FolderNameCheck::BadCharacter},
        {QStringLiteral("a\x7f"), FolderNameCheck::BadCharacter},
        {QStringLiteral("a\u0085"), FolderNameCheck::BadCharacter},
        {QString(), FolderNameCheck::Empty},
        {QStringLiteral("新しいフォルダ"), FolderNameCheck::Exists},
        {fits, FolderNameCheck::Ok},
        {fits + QStringLiteral("a"), FolderNameCheck::TooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkFolderName(gsAppPath, c.name), c.check) << c.name.toStdString();
    EXPECT_EQ(folderNameMessage(FolderNameCheck::Exists, QStringLiteral("/x/y")), QStringLiteral("/x/y\nは既に存在します。"));
}

TEST_F(FolderPicker, MessageListAndTotal)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    std::vector<std::uint8_t> voice(16000, 0x55);
    // A count of 16000 must come back from the list as 2000 ms, 8 to the millisecond.
    const auto wav = pld::makeMessageWav(voice.data(), 16000);
    const QByteArray bytes(reinterpret_cast<const char*>(wav.data()), int(wav.size()));
    mk::test::writeBytes(folder + QStringLiteral("msg_05.WAV"), bytes);
    mk::test::writeBytes(folder + QStringLiteral("MSG_93.wav"), bytes);  // hidden row: not counted
    mk::test::writeBytes(folder + QStringLiteral("MSG_06.wav"), "not a voice file");

    const FolderMessages list = folderMessages(folder);
    // Rows are indexed by message number minus one, so MSG_05 is row 4 and MSG_93 row 92. The size
    // is asserted because the checks below index into the list.
    ASSERT_EQ(list.rows.size(), 96u);
    EXPECT_EQ(list.rows[4].ms, 2000);
    // The path keeps the letter case found on the disk, not the standard spelling of the name.
    EXPECT_EQ(list.rows[4].path, folder + QStringLiteral("msg_05.WAV"));
    EXPECT_EQ(list.rows[5].ms, 0);
    EXPECT_TRUE(list.rows[5].path.isEmpty());
    EXPECT_TRUE(list.rows[92].hidden);
    EXPECT_EQ(list.rows[92].ms, 0);
    // The file in the hidden row is as valid as message 5, so counting it would give 4000.
    EXPECT_EQ(list.totalMs, 2000);
    EXPECT_EQ(folderMessages(gsAppPath + QStringLiteral("none/")).totalMs, 0);
}
