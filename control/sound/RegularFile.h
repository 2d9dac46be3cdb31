#pragma once
// Opening a file a user names, or a folder holds, for reading. A FIFO with no
// writer would hold the caller in open() until another program opens it, and
// a device may never end: only a regular file is opened, and the open itself
// never waits. Every reader of a user's file goes through here.
#include <string>

namespace mk::sound {

// A read-only descriptor (close-on-exec, blocking reads) of the regular file
// at `path`, or -1 with errno set: EISDIR for a folder, EINVAL for anything
// else that is not a regular file (FIFO, socket, device).
int openRegularFile(const std::string& path);

} // namespace mk::sound
