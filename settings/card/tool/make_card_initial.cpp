// Writes CardInitial.dat: a new settings set made from Master.dat, written
// by the card image writer with the line settings and the registered data.
//
//   make_card_initial <Master.dat> <CardInitial.dat>
//
// SOURCE_DATE_EPOCH, when set, is the registration time on the card, so the
// file is the same on every build of the same sources.
#include "card/CardImageWriter.h"
#include "store/BuildToolSet.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/Globals.h"
#include "store/SettingData.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_card_initial <Master.dat> <CardInitial.dat>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir dir;
    if (!mk::buildNewSetForTool("make_card_initial", QString::fromLocal8Bit(argv[1]), dir))
        return 1;
    const QString work = gsAppPath + mk::kWorkDbName;

    mk::card::CardHooks hooks;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        hooks.now = [t = QDateTime::fromSecsSinceEpoch(std::atoll(epoch))] { return t; };
    QString error;
    std::int32_t result;
    try {
        gsbOpenDataBase(gdbData, work);
        // As the card screen does: settings loaded when it opens, the
        // recomputes of the data check before the write.
        gsbGetSettingData();
        mk::recompute::beforeCardWrite();
        result = pfnlMakeCardData(out, true, true, true, false, hooks, &error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_card_initial: %s\n", e.what());
        return 1;
    }
    gdbData.close();
    if (result != 0) {
        std::fprintf(stderr, "make_card_initial: %d %s\n", result, qPrintable(error));
        return 1;
    }
    return 0;
}
