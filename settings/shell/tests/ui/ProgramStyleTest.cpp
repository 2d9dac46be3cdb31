#include "shell/ui/ProgramStyle.h"

#include "common/testing/TestApp.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ProgramStyleTest, IconsReadLaterAreTheStylesOwn)
{
    // The icons it reads only when first drawn are the ones the style
    // beneath would give at once.
    mk::test::ensureApp();
    std::unique_ptr<QStyle> style(mk::createProgramStyle());
    const QStyle* base = static_cast<QProxyStyle*>(style.get())->baseStyle();
    for (const QStyle::StandardPixmap sp :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_TitleBarMenuButton, QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarMaxButton,
          QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarShadeButton,
          QStyle::SP_TitleBarUnshadeButton, QStyle::SP_TitleBarContextHelpButton}) {
        SCOPED_TRACE(int(sp));
        const QIcon later = style->standardIcon(sp);
        const QIcon now = base->standardIcon(sp);
        ASSERT_FALSE(later.isNull());
        EXPECT_EQ(later.availableSizes(), now.availableSizes());
        for (int size : {16, 32})
            EXPECT_EQ(later.pixmap(size, size).toImage(), now.pixmap(size, size).toImage());
        // Every MDI window asks for them: one icon, drawn once, each time.
        const QIcon again = style->standardIcon(sp);
        EXPECT_EQ(again.cacheKey(), later.cacheKey());
        EXPECT_EQ(again.pixmap(16, 16).cacheKey(), later.pixmap(16, 16).cacheKey());
    }
}

} // namespace
