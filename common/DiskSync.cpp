#include "common/DiskSync.h"

#include <cerrno>

#include <unistd.h>

namespace mk {

int syncToDisk(int fd, SyncKind kind)
{
    for (;;) {
        if ((kind == SyncKind::Full ? ::fsync(fd) : ::fdatasync(fd)) == 0)
            return 0;
        // A sync cut short by a signal (some network and FUSE file systems)
        // has not failed: it is asked again.
        if (errno != EINTR)
            return errno;
    }
}

} // namespace mk
