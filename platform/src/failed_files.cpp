/*
 * Turns a loader's failure into one line of text per path, finding the reason with stat and a
 * trial open before falling back on the caller's. A single mutex guards both the set of paths
 * already named and the list of lines, which keeps the order of the failures.
 */
#include "failed_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "platform/testing_win32.h"

namespace platform::detail {

namespace {

struct FailedFiles {
    std::mutex mutex;
    std::set<std::string> named;
    std::vector<std::string> reports;
};

// Never destroyed: a loader may still fail while statics are torn down.
FailedFiles& Files() {
    static FailedFiles* files = new FailedFiles;
    return *files;
}

// Why the file cannot be read at all; empty when it can.
std::string UnreadableReason(const char* file) {
    struct stat st {};
    if (stat(file, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "not found" : "cannot be read";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    // Only regular files are judged by size, since pipes and devices can report 0 and still have
    // data.
    if (S_ISREG(st.st_mode) && st.st_size == 0) return "empty file";
    // stat can succeed on a file we have no permission to read, so opening it is the real test.
    std::FILE* f = std::fopen(file, "rb");
    if (!f) return "cannot be read";
    std::fclose(f);
    return "";
}

}  // namespace

void ReportFailedFile(const char* file, const std::string& badContent) {
    if (!file) return;
    FailedFiles& f = Files();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Paths are compared as spelled, and the first report stands even if the file later fails for
    // another reason.
    if (!f.named.insert(file).second) return;
    std::string reason = UnreadableReason(file);
    if (reason.empty()) reason = badContent;
    const std::string line = std::string(file) + ": " + reason;
    f.reports.push_back(line);
    if (!DialogsCaptured()) std::fprintf(stderr, "%s\n", line.c_str());
}

void ForgetFailedFiles() {
    FailedFiles& f = Files();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.named.clear();
    f.reports.clear();
}

}  // namespace platform::detail

namespace platform::testing {

std::vector<std::string> FailedFileReports() {
    platform::detail::FailedFiles& f = platform::detail::Files();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.reports;
}

}  // namespace platform::testing
