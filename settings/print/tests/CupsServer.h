#pragma once
// A print server of the test's own: cupsd with its configuration, spool,
// cache and log in a temporary folder, listening on a socket there, and
// queues whose jobs land as files in out(). Nothing of the system's print
// configuration is read or changed; the program is pointed at it through
// CUPS_SERVER for as long as the object lives.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace mk::test {

class CupsServer {
public:
    CupsServer();
    ~CupsServer();   // the server is ended, also a stopped one
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Starts the server; false (and *why) where this machine cannot.
    bool start(QString* why);
    // A queue that keeps what it receives as it is (raw), or one with the
    // generic PostScript driver, whose jobs land as the driver made them.
    bool addRawQueue(const QString& name, QString* why = nullptr);
    bool addDriverQueue(const QString& name, QString* why = nullptr);
    bool removeQueue(const QString& name);
    // SIGSTOP / SIGCONT: a server that takes connections and never answers.
    void stop();
    void resume();

    // The documents the queue's device received, oldest job first. Waits
    // until the server has no job left to process (at most a while).
    QStringList received(const QString& queue);
    QStringList receivedAnywhere();
    // Jobs the server still holds unprocessed.
    QString pendingJobs();
    QString socket() const;
    QString log() const;

private:
    static bool lpadminMissing();
    bool lpadmin(const QStringList& args, QString* why);
    void waitIdle();

    QTemporaryDir m_dir;
    qint64 m_pid = 0;
    bool m_stopped = false;
    QByteArray m_savedServer;
    bool m_hadServer = false;
};

} // namespace mk::test
