#pragma once
// The one place the settings program and the control hand what they wrote
// to the disk: every file or folder sync of both goes through here.

namespace mk {

enum class SyncKind {
    Full,      // data and metadata (fsync): folders, or files whose size the reader checks
    DataOnly,  // data and what is needed to read it back (fdatasync)
};

// Syncs an open file or folder. 0, or the errno the system answered (also
// left in errno): a caller that drops it reports a write the disk refused.
int syncToDisk(int fd, SyncKind kind);

} // namespace mk
