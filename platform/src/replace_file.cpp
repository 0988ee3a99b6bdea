#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

// As many links as the system follows in one path before it gives up.
const int MAX_LINKS = 40;

// Whether another file has taken the open one's place at the path (or
// none has, and the path names nothing now).
bool Replaced(int fd, const std::string& path) {
    struct stat held {}, named {};
    if (fstat(fd, &held) != 0) return false;
    if (stat(path.c_str(), &named) != 0) return errno == ENOENT;
    return held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int i = 0; i < MAX_LINKS; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) break;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) break;
        // A relative link is read from the folder that holds it.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

FileLock::FileLock(const std::string& path) {
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;
        int result;
        do {
            result = flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        // The holder before us may have renamed a new file over the path: a
        // lock on the old one would not keep out a copy that opened the new.
        if (result != 0 || !Replaced(fd, path)) {
            fd_ = fd;
            return;
        }
        close(fd);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_);
}

bool FlushToDisk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

}  // namespace platform
