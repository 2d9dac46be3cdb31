#pragma once
// One running copy per data folder: an advisory lock on a file there, which
// the system lets go however the holder ends, so a killed copy never keeps
// the next one out. The file names the holder's process id on its first
// line. Nothing is synced: the lock lives in the kernel, not in the file.
#include <QString>

namespace mk {

class InstanceLock {
public:
    enum class Result {
        Taken,
        HeldByAnother,
        Failed,   // the file cannot be made or locked
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // Removes the file, then lets the lock go.
    void unlock();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace mk
