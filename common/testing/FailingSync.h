#pragma once
// For tests: the disk refusing the syncs of one folder. Linked into a test,
// this library stands in front of the C library's fsync, fdatasync and
// syncfs for the whole process (the control module loaded later too): a
// descriptor of a file or folder under the armed folder gets -1 with the
// chosen errno, as the kernel answers a sync it could not write; every
// other sync is made.
namespace mk::test {

// Arms the failure for everything under folder (an absolute path), or
// disarms it with an empty one. Not while syncs are running.
void failSyncsUnder(const char* folder, int error);
// How many syncs were refused since the last arming.
int refusedSyncs();

// Arms for the lifetime of a scope.
struct FailingSyncs {
    FailingSyncs(const char* folder, int error) { failSyncsUnder(folder, error); }
    ~FailingSyncs() { failSyncsUnder("", 0); }
    FailingSyncs(const FailingSyncs&) = delete;
    FailingSyncs& operator=(const FailingSyncs&) = delete;
};

} // namespace mk::test
