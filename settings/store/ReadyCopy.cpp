#include "store/ReadyCopy.h"

#include "store/Database.h"
#include "store/Globals.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mk {
namespace {

// Raise whenever what gfnfCreateDataBase builds changes in a way the
// working tables' names below do not show (column rules, pragmas).
constexpr int kFormat = 1;

// Larger files are no Master.dat or copy of ours; they are not read whole.
constexpr qint64 kMaxBytes = 64 << 20;

// Fast and the same in every run: a non-zero seed would mix in the
// process's random hash seed. It guards against change and damage, not
// against an attacker, who could as well write the working database.
QByteArray hashOf(QByteArrayView bytes)
{
    return QByteArray::number(quint64(qHashBits(bytes.data(), size_t(bytes.size()), 0)), 16);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

std::optional<QByteArray> readWhole(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBytes) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        if (got == bytes.size())
            out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

// A new file of exactly these bytes at path. Whatever was there is
// unlinked first, so a link in its place is never written through.
bool writeNew(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    const QByteArray name = native(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (QByteArrayView part : parts) {
        qsizetype done = 0;
        while (ok && done < part.size()) {
            const ssize_t n = ::write(fd, part.data() + done, size_t(part.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? n : 0;
        }
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// Everything besides Master.dat that decides the built bytes.
const QByteArray& buildIdentity()
{
    static const QByteArray id = [] {
        const QByteArray tables =
            (workingTables().join(u',') + u';' + settingColumns().join(u',')).toUtf8();
        return QByteArrayLiteral("MKENL-New ") + QByteArray::number(kFormat) + ' ' + hashOf(tables) + " qt"
               + qVersion() + " sqlite" + QByteArray::number(sqlite3_libversion_number());
    }();
    return id;
}

} // namespace

std::optional<QByteArray> readyCopyStamp()
{
    const QString master = gsAppPath + kMasterDbName;
    // Committed changes can sit in a write-ahead log; a hot journal means
    // the file's bytes are not yet what it holds.
    for (const char* suffix : {"-wal", "-journal"})
        if (::access(native(master + QLatin1String(suffix)).constData(), F_OK) == 0)
            return std::nullopt;
    const std::optional<QByteArray> bytes = readWhole(master);
    if (!bytes)
        return std::nullopt;
    return buildIdentity() + ' ' + QByteArray::number(bytes->size()) + ' ' + hashOf(*bytes);
}

// The file: "<stamp> <size> <hash>\n" and then the database's bytes.
bool takeReadyCopy(const QByteArray& stamp, const QString& sPath)
{
    const std::optional<QByteArray> file = readWhole(gsAppPath + kReadyDbName);
    if (!file || !file->startsWith(stamp + ' '))
        return false;
    const qsizetype eol = file->indexOf('\n', stamp.size());
    if (eol < 0)
        return false;
    const QByteArrayView body = QByteArrayView(*file).sliced(eol + 1);
    const QByteArray key = file->sliced(stamp.size() + 1, eol - stamp.size() - 1);
    if (body.isEmpty() || key != QByteArray::number(body.size()) + ' ' + hashOf(body))
        return false;
    return writeNew(sPath, {body});
}

void keepReadyCopy(const QByteArray& stamp, const QString& sBuilt)
{
    const std::optional<QByteArray> built = readWhole(sBuilt);
    if (!built || built->isEmpty())
        return;
    const QByteArray head = stamp + ' ' + QByteArray::number(built->size()) + ' ' + hashOf(*built) + '\n';
    const QString temp = gsAppPath + kReadyDbTempName;
    if (!writeNew(temp, {head, *built}))
        return;
    if (std::rename(native(temp).constData(), native(gsAppPath + kReadyDbName).constData()) != 0)
        ::unlink(native(temp).constData());
}

} // namespace mk
