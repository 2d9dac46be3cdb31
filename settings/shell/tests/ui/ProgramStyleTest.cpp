#include "shell/ui/ProgramStyle.h"

#include "common/testing/TestApp.h"

#include <QCommonStyle>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// A style beneath that notes the palette each drawing is made with, by the
// key the style names its cached drawings after.
class PaletteKeys : public QCommonStyle {
public:
    std::vector<qint64>* keys = nullptr;
    void drawPrimitive(PrimitiveElement, const QStyleOption* o, QPainter*, const QWidget*) const override
    {
        keys->push_back(o->palette.cacheKey());
    }
    void drawControl(ControlElement, const QStyleOption* o, QPainter*, const QWidget*) const override
    {
        keys->push_back(o->palette.cacheKey());
    }
    void drawComplexControl(ComplexControl, const QStyleOptionComplex* o, QPainter*, const QWidget*) const override
    {
        keys->push_back(o->palette.cacheKey());
    }
};

TEST(ProgramStyleTest, ControlsOfTheSameColoursAreDrawnUnderOneName)
{
    // Every screen opened sets its colours on new palettes; drawn under the
    // palette's own key, each opening would add its drawings to the pixmap
    // cache again. Same colours, one key; other colours, another; and the
    // caller's option is left as it was.
    mk::test::ensureApp();
    std::unique_ptr<QStyle> style(mk::createProgramStyle());
    std::vector<qint64> keys;
    auto* beneath = new PaletteKeys;
    beneath->keys = &keys;
    static_cast<QProxyStyle*>(style.get())->setBaseStyle(beneath);
    auto coloured = [](const QColor& c) {
        QPalette p;
        p.setColor(QPalette::Button, c);
        return p;
    };
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    auto drawAll = [&](const QPalette& palette) {
        keys.clear();
        QStyleOptionButton button;
        button.rect = {0, 0, 40, 20};
        button.palette = palette;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter);
        EXPECT_EQ(button.palette.cacheKey(), palette.cacheKey());
        style->drawControl(QStyle::CE_PushButton, &button, &painter);
        EXPECT_EQ(button.palette.cacheKey(), palette.cacheKey());
        QStyleOptionSlider bar;
        bar.rect = {0, 0, 40, 20};
        bar.palette = palette;
        style->drawComplexControl(QStyle::CC_ScrollBar, &bar, &painter);
        EXPECT_EQ(bar.palette.cacheKey(), palette.cacheKey());
        return keys;
    };
    const std::vector<qint64> first = drawAll(coloured(Qt::yellow));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(drawAll(coloured(Qt::yellow)), first);
    const std::vector<qint64> other = drawAll(coloured(Qt::cyan));
    ASSERT_EQ(other.size(), 3u);
    EXPECT_NE(other[0], first[0]);
    EXPECT_EQ(drawAll(coloured(Qt::cyan)), other);
    EXPECT_EQ(drawAll(coloured(Qt::yellow)), first);
}

} // namespace
