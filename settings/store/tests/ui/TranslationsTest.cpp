#include "store/ui/Translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/testing/TestApp.h"

#include <gtest/gtest.h>

// The standard buttons of every box read in Japanese once the translations
// are in; a machine without the translation package would show "Yes"/"No".
TEST(Translations, StandardButtonsReadInJapanese)
{
    mk::test::ensureApp();

    ASSERT_TRUE(mk::installJapaneseTranslations(*qApp));
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("キャンセル")));
}
