#pragma once
// Small helpers the editor forms share: controls named as the screens name
// them (arrays as name_index), and cell colours from 0x00BBGGRR values.
#include "editors/GroupStepStore.h"
#include "store/Vocabulary.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QTableWidgetItem>

namespace mk {

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

inline QString indexed(const char* base, int i) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i); }

// A label at its place (default height 22).
inline QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 80, int h = 22)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setGeometry(x, y, w, h);
    return l;
}

// A colour of the store (kButtonFace: the palette's button colour).
inline QColor colourOf(std::int32_t bgr, const QPalette& pal = QPalette())
{
    if (bgr == gs::kButtonFace)
        return pal.color(QPalette::Button);
    const Rgb c = rgbOf(bgr);
    return QColor(c.red, c.green, c.blue);
}

// A telephone number padded for a fixed-pitch list (right-aligned in 21
// places) goes into a grid cell without its padding: the cell aligns it,
// and the blanks would only push the number out of the cell.
inline void setNumberCell(QTableWidgetItem* item, const QString& padded)
{
    const bool right = padded.startsWith(u' ');
    QString text = right ? padded.trimmed() : padded;
    while (text.endsWith(u' '))
        text.chop(1);
    item->setText(text);
    item->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace mk
