#pragma once
// A folder that ignores letter case, as USB sticks and SD cards have: a
// small exFAT file system through FUSE on a loop device, mounted by the test
// and taken down with it, also when the test fails.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace mk::test {

class CaseFoldingFolder {
public:
    // `scratch`: a folder of the test's own for the image and the mount point.
    explicit CaseFoldingFolder(const QString& scratch)
    {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("mounting a file system needs root");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = QStringLiteral("no usable /dev/fuse");
            return;
        }
        QDir().mkpath(scratch);
        image_ = scratch + QStringLiteral("/exfat.img");
        mountPoint_ = scratch + QStringLiteral("/exfat");
        if (QFile f(image_); !f.open(QIODevice::WriteOnly) || !f.resize(32 << 20)) {
            why_ = QStringLiteral("cannot make the image file");
            return;
        }
        if (!run(QStringLiteral("mkfs.exfat"), {image_}))
            return;
        if (!run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image_}))
            return;
        device_ = QString::fromLocal8Bit(out_).trimmed();
        QDir().mkpath(mountPoint_);
        if (!run(QStringLiteral("mount.exfat-fuse"), {device_, mountPoint_}))
            return;
        mounted_ = true;
    }
    ~CaseFoldingFolder()
    {
        if (mounted_ && !run(QStringLiteral("umount"), {mountPoint_}))
            run(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint_});
        if (!device_.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), device_});
    }
    CaseFoldingFolder(const CaseFoldingFolder&) = delete;
    CaseFoldingFolder& operator=(const CaseFoldingFolder&) = delete;

    // Why the machine cannot mount one, or "" when it is mounted.
    QString skipReason() const { return mounted_ ? QString() : why_; }
    // The root of the file system, ending with '/'.
    QString root() const { return mountPoint_ + u'/'; }

    // FUSE keeps a file removed while open under a hidden name until it is
    // closed (for a killed program, soon after its end): waits, up to a few
    // seconds, until `folder` holds none.
    static void settle(const QString& folder)
    {
        for (int i = 0; i < 500; ++i) {
            if (QDir(folder).entryList({QStringLiteral(".fuse_hidden*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
                return;
            ::usleep(10000);
        }
    }

private:
    bool run(const QString& tool, const QStringList& args)
    {
        const QString program = QStandardPaths::findExecutable(tool).isEmpty()
            ? QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            : QStandardPaths::findExecutable(tool);
        if (program.isEmpty()) {
            why_ = tool + QStringLiteral(" is not installed (tools/install-deps.sh brings it)");
            return false;
        }
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            why_ = tool + QStringLiteral(" did not end");
            return false;
        }
        out_ = p.readAllStandardOutput();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            why_ = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return false;
        }
        return true;
    }

    QString image_, mountPoint_, device_, why_;
    QByteArray out_;
    bool mounted_ = false;
};

} // namespace mk::test
