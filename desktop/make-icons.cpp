// Draws the program's icon into the icon theme's size folders:
//   make-icons OUTDIR SIZE...  ->  OUTDIR/<SIZE>x<SIZE>/apps/<name>.png
#include "desktop/ProgramIconArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    // Drawing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set first because the application object picks its platform plugin
    // as it is built.
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fputs("usage: make-icons OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so "abc" ends the run with code 2 just as
        // "-4" does. Icons of sizes named earlier are already written by then.
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size <= 0)
            return 2;
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        mk::drawProgramIcon(p, size);
        p.end();
        const QString dir = out + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        // The image is written under a ".part" name and renamed, so a failed save leaves the old
        // icon in place. The format is named because that suffix does not tell it. QFile::rename
        // refuses an existing target, hence the removal before it.
        if (!QDir().mkpath(dir) || !img.save(file + QStringLiteral(".part"), "PNG")
            || (QFile::exists(file) && !QFile::remove(file)) || !QFile::rename(file + QStringLiteral(".part"), file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
