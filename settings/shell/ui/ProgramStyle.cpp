#include "shell/ui/ProgramStyle.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <optional>

namespace mk {
namespace {

// A style's standard icon, fetched from the style when first asked for.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : m_style(style), m_which(which), m_direction(direction)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("mk-deferred-standard"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (!m_icon) {
            QStyleOption option;
            option.direction = m_direction;
            m_icon = m_style->standardIcon(m_which, &option);
        }
        return *m_icon;
    }

    const QStyle* m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    std::optional<QIcon> m_icon;
};

bool madeAtStart(QStyle::StandardPixmap sp)
{
    switch (sp) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_ToolBarVerticalExtensionButton:
    case QStyle::SP_TitleBarMenuButton:
    case QStyle::SP_TitleBarMinButton:
    case QStyle::SP_TitleBarMaxButton:
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_TitleBarNormalButton:
    case QStyle::SP_TitleBarShadeButton:
    case QStyle::SP_TitleBarUnshadeButton:
    case QStyle::SP_TitleBarContextHelpButton:
        return true;
    default:
        return false;
    }
}

// One palette for each set of colours the program draws with. The style
// names its cached drawings after the palette's cache key, which is new for
// every widget that sets its own colours: without this, each opening of a
// screen would make and name its drawings again, and the pixmap cache keeps
// every name it was given.
class SharedPalettes {
public:
    const QPalette& shared(const QPalette& p)
    {
        const qint64 key = p.cacheKey();
        if (const auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
            return m_palettes[*it];
        // Palettes of widgets long gone are forgotten now and then.
        if (m_byKey.size() >= kMaxKeys)
            m_byKey.clear();
        qsizetype i = 0;
        while (i < m_palettes.size() && !(m_palettes[i] == p))
            ++i;
        if (i == m_palettes.size()) {
            // A program that made colours without end would start over.
            if (m_palettes.size() >= kMaxPalettes) {
                m_palettes.clear();
                m_byKey.clear();
                i = 0;
            }
            m_palettes.append(p);
        }
        m_byKey.insert(key, i);
        return m_palettes[i];
    }

private:
    static constexpr qsizetype kMaxKeys = 1024;
    static constexpr qsizetype kMaxPalettes = 256;
    QHash<qint64, qsizetype> m_byKey;
    QList<QPalette> m_palettes;
};

// The option drawn with, its palette swapped for the shared one of the same
// colours for the time of one drawing.
class SharedPaletteScope {
public:
    SharedPaletteScope(SharedPalettes& palettes, const QStyleOption* option)
        : m_option(const_cast<QStyleOption*>(option))
    {
        if (!m_option)
            return;
        const QPalette& shared = palettes.shared(m_option->palette);
        if (shared.cacheKey() == m_option->palette.cacheKey()) {
            m_option = nullptr;
            return;
        }
        m_own = m_option->palette;
        m_option->palette = shared;
    }
    ~SharedPaletteScope()
    {
        if (m_option)
            m_option->palette = m_own;
    }
    SharedPaletteScope(const SharedPaletteScope&) = delete;
    SharedPaletteScope& operator=(const SharedPaletteScope&) = delete;

private:
    QStyleOption* m_option;
    QPalette m_own;
};

class ProgramStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        SharedPaletteScope scope(m_palettes, option);
        QProxyStyle::drawPrimitive(pe, option, painter, widget);
    }
    void drawControl(ControlElement ce, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        SharedPaletteScope scope(m_palettes, option);
        QProxyStyle::drawControl(ce, option, painter, widget);
    }
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        SharedPaletteScope scope(m_palettes, option);
        QProxyStyle::drawComplexControl(cc, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override
    {
        if (!madeAtStart(sp))
            return QProxyStyle::standardIcon(sp, option, widget);
        const Qt::LayoutDirection direction = option ? option->direction
                                              : widget ? widget->layoutDirection()
                                                       : QGuiApplication::layoutDirection();
        // One icon of each, given out again: every MDI window asks for them,
        // and a new icon's drawings get new names in the pixmap cache, which
        // keeps the names after the drawings have gone.
        const int key = int(sp) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
        auto it = m_icons.constFind(key);
        if (it == m_icons.constEnd())
            it = m_icons.insert(key, QIcon(new DeferredIconEngine(baseStyle(), sp, direction)));
        return *it;
    }

private:
    mutable QHash<int, QIcon> m_icons;
    mutable SharedPalettes m_palettes;
};

} // namespace

QStyle* createProgramStyle() { return new ProgramStyle; }

} // namespace mk
