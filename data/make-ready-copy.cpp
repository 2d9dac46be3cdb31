// Writes the ready copy of a new settings set that the installation ships
// beside Master.dat: the program's own build of a new set from Master.dat,
// made in a scratch data folder, with the key the program checks. A first
// start writes it out instead of building; where its key does not match
// (another Master.dat, other library versions) the program builds as before.
//
//   make_ready_copy <Master.dat> <MKENL-New.dat>
#include "store/BuildToolSet.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ready_copy <Master.dat> <MKENL-New.dat>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    // The build keeps its result as the folder's ready copy.
    QTemporaryDir dir;
    if (!mk::buildNewSetForTool("make_ready_copy", QString::fromLocal8Bit(argv[1]), dir))
        return 1;
    // Shipped only when the program would take it.
    const std::optional<QByteArray> stamp = mk::readyCopyStamp();
    if (!stamp || !mk::takeReadyCopy(*stamp, gsAppPath + QStringLiteral("probe.dat"))) {
        std::fprintf(stderr, "make_ready_copy: no ready copy was kept\n");
        return 1;
    }
    // Renamed into place whole, so a stopped build leaves no half file.
    const QString temp = out + QStringLiteral(".part");
    QFile::remove(temp);
    QFile::remove(out);
    if (!QFile::copy(gsAppPath + mk::kReadyDbName, temp) || !QFile::rename(temp, out)) {
        QFile::remove(temp);
        std::fprintf(stderr, "make_ready_copy: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
