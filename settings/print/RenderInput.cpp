/*
 * Renders a settings set to PDF files without a dialog. renderToPdf builds a scratch data folder,
 * points the program's globals at it, installs and opens the input there, and hands over to
 * renderOpenSet, which runs the print mode on a PDF sink. The globals gsAppPath, gfDebug,
 * gfService and gdbData are changed for the length of the call, so two renders must not overlap in
 * one process.
 */
#include "print/RenderInput.h"

#include "store/AppPath.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/Globals.h"
#include "print/PageSinks.h"
#include "store/ProjectHeader.h"
#include "store/SettingData.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace mk::print {

namespace {

// The database bytes of the input: a project file's payload behind its
// header, or the whole file when it is a database itself.
bool readPayload(const QString& path, QByteArray* out, QString* error)
{
    // A FIFO or a device named as the input is refused, not waited on.
    QFile in(path);
    QString why;
    if (!mk::openRegularFile(in, &why)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    }
    const QByteArray all = in.readAll();
    // The explicit length takes in the literal's closing NUL: 15 characters plus that byte make
    // the 16 that are compared.
    static const QByteArray magic("SQLite format 3", 16);
    if (all.startsWith(magic))
        *out = all;
    else if (all.size() > kHeaderSize && all.mid(kHeaderSize, 16) == magic)
        *out = all.mid(kHeaderSize);
    else {
        *error = QStringLiteral("%1 is neither a project file nor a settings database").arg(path);
        return false;
    }
    return true;
}

} // namespace

// The files written are returned even when *error is set, and *error is left untouched when the
// run printed or had nothing to print.
QStringList renderOpenSet(const RenderRequest& req, const QString& fileName, QString* error)
{
    Engine e;
    e.currentFile = [fileName] { return fileName; };
    e.debugMode = [] { return gfDebug; };
    e.pfnsSetPaperSize(req.paperCode, req.paperWidth, req.paperHeight);
    // The number is padded to two digits: document 1 becomes prefix-01.pdf, document 12
    // prefix-12.pdf.
    PdfSink sink([prefix = req.prefix](int n) { return prefix + QStringLiteral("-%1.pdf").arg(n, 2, 10, QChar(u'0')); });
    const RunEnd end = runPrint(e, sink, req.choices, 0, false);
    if (end == RunEnd::Failed)
        *error = sink.failure().isEmpty() ? QStringLiteral("the run failed") : sink.failure();
    else if (end == RunEnd::Cancelled)
        *error = QStringLiteral("the run was cancelled");
    return sink.written();
}

QStringList renderToPdf(const RenderRequest& req, QString* error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no scratch folder");
        return {};
    }
    const QString savedAppPath = gsAppPath;
    const bool savedDebug = gfDebug, savedService = gfService;
    // Declared after the scratch folder, so it is destroyed first: the database is closed before
    // its folder is deleted. It runs on the early returns and on exceptions too.
    struct Restore {
        QString path;
        bool debug, service;
        ~Restore()
        {
            gsbCloseDataBase(gdbData);
            gsAppPath = path;
            gfDebug = debug;
            gfService = service;
        }
    } restore{savedAppPath, savedDebug, savedService};

    gsAppPath = dir.path() + u'/';
    const QString master = req.master.isEmpty() ? installShareDir() + kMasterDbName : req.master;
    if (!QFile::copy(master, gsAppPath + kMasterDbName)) {
        *error = QStringLiteral("cannot read Master.dat at %1").arg(master);
        return {};
    }
    // The copy takes over the permissions of its source, which may be read-only.
    QFile(gsAppPath + kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    QByteArray payload;
    if (!readPayload(req.input, &payload, error))
        return {};
    const QString temp = gsAppPath + kTempDbName;
    {
        // The inner block closes the file, and so flushes it, before the check below reads it.
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly) || out.write(payload) != payload.size()) {
            *error = QStringLiteral("cannot write the scratch database");
            return {};
        }
    }
    if (installProjectDatabase(temp) != PayloadCheck::Ok) {
        *error = QStringLiteral("%1 holds no usable settings set").arg(req.input);
        return {};
    }
    gfDebug = req.debug;
    // Debug implies service, which among other things adds section 5 to the full settings list.
    gfService = req.service || req.debug;
    // Only opening and loading are covered here; the print run reports its own end through RunEnd.
    try {
        gsbOpenDataBase(gdbData, gsAppPath + kWorkDbName);
        gsbGetSettingData();
    } catch (const sql::Error& e) {
        *error = e.message();
        return {};
    }
    return renderOpenSet(req, QFileInfo(req.input).absoluteFilePath(), error);
}

} // namespace mk::print
