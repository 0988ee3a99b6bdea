// What the game needs to replace a whole file safely where several copies
// of it may write the same file: the file a path names through its links,
// an exclusive lock that every copy takes before it replaces the file, and
// a flush that puts a new file's bytes on the disk before it is renamed
// over the old one.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// The file `path` names once every symbolic link on the way is followed:
// the path itself when it is no link, and the file a link points at even
// when that file is not there yet. A loop of links gives the last link.
std::string FollowLinks(const std::string& path);

// The file at a path, opened for writing as a program about to replace it
// would open it (without emptying it, and created when missing), and held
// under an exclusive advisory lock until this goes: another holder of the
// same file waits for it. A file renamed over the path while the lock was
// awaited is opened and locked in its place, so that two holders never hold
// different files. Where the file system offers no lock, the file is held
// open without one.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file could not be opened for writing.
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes out what `file` holds buffered and waits until the system has put
// it on the disk; false when either fails.
bool FlushToDisk(std::FILE* file);

}  // namespace platform
