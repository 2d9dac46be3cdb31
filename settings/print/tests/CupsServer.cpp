/*
 * Runs a private cupsd in a temporary folder and steers the CUPS clients of the test process to it
 * through CUPS_SERVER. start() has to succeed before queues are added; each queue added here
 * delivers to a small device script that stores documents in the folder "out". received() waits
 * for the queues to empty and then reads that folder. stop() and resume() freeze and wake the
 * server by signals, which plays a server that does not answer. The destructor ends the server and
 * puts the environment back.
 */
#include "print/tests/CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mk::test {

namespace {

// A short write counts as a failure. Empty perms leave the permissions the file was created with.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return perms == QFile::Permissions() || f.setPermissions(perms);
}

// The device of every queue: keeps each job's document as a file named
// after its queue and job.
const char kKeepBackend[] = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct keep "Unknown" "Test output"'; exit 0; }
dir="${DEVICE_URI#keep:}"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/.$PRINTER-$1" && mv "$dir/.$PRINTER-$1" "$dir/$PRINTER-$1"
)";

} // namespace

CupsServer::CupsServer()
{
    // qgetenv gives an empty value both for an unset variable and for an empty one; the flag tells
    // them apart when the destructor restores it.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_savedServer = qgetenv("CUPS_SERVER");
}

CupsServer::~CupsServer()
{
    if (m_pid > 0) {
        // A server frozen by stop() would not act on SIGTERM, so it is woken first.
        const pid_t pid = static_cast<pid_t>(m_pid);
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGTERM);
        int status = 0;
        // Waits about 3 seconds at most (100 * 30 ms) for an orderly end.
        for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            QThread::msleep(30);
        // 0 means still running. If the loop has already collected the process, this call returns
        // -1 and the kill is skipped.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_savedServer);
    else
        qunsetenv("CUPS_SERVER");
}

QString CupsServer::socket() const { return m_dir.filePath(QStringLiteral("cupsd.sock")); }

QString CupsServer::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(3000)) : QString();
}

// Each failure stores its reason and returns false through the comma operator, so why must not be
// null here, unlike in lpadmin().
bool CupsServer::start(QString* why)
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFileInfo(cupsd).isExecutable() || lpadminMissing())
        return *why = QStringLiteral("cupsd or lpadmin is not installed (packages cups, cups-client)"), false;
    if (::geteuid() != 0)
        return *why = QStringLiteral("cupsd runs its filters as the user lp: that needs root"), false;
    if (!m_dir.isValid())
        return *why = QStringLiteral("no temporary folder"), false;
    const QString d = m_dir.path();
    // cupsd's filters and the device run as lp: they reach into the folder.
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                 | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "cache", "log", "state", "tmp", "out", "bin", "bin/backend"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(d + QStringLiteral("/tmp")).constData(), 01777);
    ::chmod(QFile::encodeName(d + QStringLiteral("/out")).constData(), 0777);
    // The system's filters and helpers, and one device of our own.
    for (const char* sub : {"filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"})
        QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(sub), d + QStringLiteral("/bin/") + QLatin1String(sub));
    // The file's name is the scheme of the queues' "keep:" addresses, which is how cupsd finds it.
    // cupsd runs a device that everyone may execute as an ordinary user, not as root.
    if (!writeFile(d + QStringLiteral("/bin/backend/keep"), kKeepBackend,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                       | QFile::ReadOther | QFile::ExeOther))
        return *why = QStringLiteral("cannot write the test device"), false;
    const QByteArray files = QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                            "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                            "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                                 .arg(d)
                                 .toLocal8Bit();
    // The server listens on its own socket file only. A failed job is aborted without a retry, so
    // it leaves the queue and does not hold up waitIdle().
    const QByteArray conf = QStringLiteral("Listen %1\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
                                           "LogLevel info\nErrorPolicy abort-job\nJobRetryLimit 0\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                .arg(socket())
                                .toLocal8Bit();
    if (!writeFile(d + QStringLiteral("/cups-files.conf"), files) || !writeFile(d + QStringLiteral("/cupsd.conf"), conf))
        return *why = QStringLiteral("cannot write the server's configuration"), false;

    // These arrays must outlive the argv that points into them. They are made before the fork, so
    // the child has only system calls left to do.
    const QByteArray confPath = QFile::encodeName(d + QStringLiteral("/cupsd.conf"));
    const QByteArray filesPath = QFile::encodeName(d + QStringLiteral("/cups-files.conf"));
    const QByteArray out = QFile::encodeName(d + QStringLiteral("/log/cupsd.out"));
    const char* argv[] = {"cupsd", "-f", "-c", confPath.constData(), "-s", filesPath.constData(), nullptr};
    // The server ends with the test process, however that ends.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The descriptor itself closes at the exec; its copies on 1 and 2 stay open and carry
        // cupsd's output to the file.
        const int log = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execve("/usr/sbin/cupsd", const_cast<char**>(argv), environ);
        ::_exit(127);
    }
    if (pid < 0)
        return *why = QStringLiteral("cupsd cannot be started"), false;
    // Kept before the wait below, so that the destructor also ends a server that never opened its
    // socket.
    m_pid = pid;
    // Seen by libcups in this process and inherited by the lpadmin and lpstat processes started
    // later.
    qputenv("CUPS_SERVER", QFile::encodeName(socket()));
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket())) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The process has been collected and its number may be reused: the destructor must not
            // signal it.
            m_pid = 0;
            QFile f(QString::fromLocal8Bit(out));
            f.open(QIODevice::ReadOnly);
            return *why = QStringLiteral("cupsd ended at its start: ") + QString::fromLocal8Bit(f.readAll()) + log(), false;
        }
        if (deadline.hasExpired())
            return *why = QStringLiteral("cupsd did not open its socket"), false;
        QThread::msleep(20);
    }
    return true;
}

bool CupsServer::lpadminMissing() { return !QFileInfo(QStringLiteral("/usr/sbin/lpadmin")).isExecutable(); }

bool CupsServer::lpadmin(const QStringList& args, QString* why)
{
    QProcess p;
    p.start(QStringLiteral("/usr/sbin/lpadmin"), args);
    // Fails when lpadmin does not start, takes over 30 seconds, crashes or returns a code other
    // than 0; why may be null.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("lpadmin %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// No driver is given, so documents reach the device unconverted. "-E" after "-p" enables the queue
// and lets it accept jobs; before it, it would ask for encryption.
bool CupsServer::addRawQueue(const QString& name, QString* why)
{
    return lpadmin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("keep:") + m_dir.filePath(QStringLiteral("out"))},
                   why);
}

// The generic driver from CUPS's samples gives the queue a PPD, so its jobs pass through the
// system's filters.
bool CupsServer::addDriverQueue(const QString& name, QString* why)
{
    return lpadmin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("keep:") + m_dir.filePath(QStringLiteral("out")), QStringLiteral("-m"),
                    QStringLiteral("drv:///sample.drv/generic.ppd")},
                   why);
}

bool CupsServer::removeQueue(const QString& name) { return lpadmin({QStringLiteral("-x"), name}, nullptr); }

// Needs a running server: with a process number of 0 the signal would go to the test's own process
// group. The socket file stays in place, so clients still find the server but get no answer until
// resume().
void CupsServer::stop()
{
    ::kill(static_cast<pid_t>(m_pid), SIGSTOP);
    m_stopped = true;
}

void CupsServer::resume()
{
    ::kill(static_cast<pid_t>(m_pid), SIGCONT);
    m_stopped = false;
}

QString CupsServer::pendingJobs()
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Asks every 50 ms and returns after about a minute even if jobs are still pending.
void CupsServer::waitIdle()
{
    const QDeadlineTimer deadline(60000);
    while (!pendingJobs().isEmpty() && !deadline.hasExpired())
        QThread::msleep(50);
}

QStringList CupsServer::received(const QString& queue)
{
    waitIdle();
    QDir out(m_dir.filePath(QStringLiteral("out")));
    // The device writes under a name with a leading dot and renames at the end; hidden files are
    // not listed, so only complete documents appear.
    QStringList files = out.entryList({queue + QStringLiteral("-*")}, QDir::Files);
    // Sorts by the job number after the queue's name and hyphen: job 9 comes before job 10, which
    // sorting as text would reverse.
    std::sort(files.begin(), files.end(), [&queue](const QString& a, const QString& b) {
        return a.mid(queue.size() + 1).toInt() < b.mid(queue.size() + 1).toInt();
    });
    for (QString& f : files)
        f = out.filePath(f);
    return files;
}

// Covers all queues and returns bare file names, where received() returns full paths.
QStringList CupsServer::receivedAnywhere()
{
    waitIdle();
    return QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files);
}

} // namespace mk::test
