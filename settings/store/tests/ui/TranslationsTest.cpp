#include "store/ui/Translations.h"

#include "store/ui/QtUiPort.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"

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

// The file chooser's list writes dates in the program's Japanese, not in
// the machine's locale (C here, as on a machine set up in English).
TEST(Translations, FileChooserListsDatesInJapanese)
{
    mk::test::ensureApp();
    mk::installJapaneseTranslations(*qApp);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("設定.mkp"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    }
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* view = dlg->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        mk::test::waitFor([&] {
            const QAbstractItemModel* m = view->model();
            for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
                const QModelIndex name = m->index(r, 0, view->rootIndex());
                if (name.data().toString() == QStringLiteral("設定.mkp"))
                    shown = name.siblingAtColumn(3).data().toString();
            }
            return !shown.isEmpty();
        });
        dlg->reject();
    });
    mk::QtUiPort port;
    mk::FileDialogRequest req;
    req.caption = QStringLiteral("開く");
    req.directory = dir.path();
    req.filter = QStringLiteral("設定ファイル (*.mkp)");
    EXPECT_TRUE(port.openFileName(req).isEmpty());
    EXPECT_EQ(shown, ja.toString(QFileInfo(path).lastModified(), QLocale::ShortFormat));
}
