#include "progress/save_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "engine/storage/file_calls.h"
#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "progress/save_codec.h"

namespace Assets::Scripts::Utils {
namespace {

// A message for the system call that just failed; call it before anything can change errno.
std::string failure(const char* what, const std::string& file) {
    return std::string(what) + " " + file + ": " + std::strerror(errno);
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = platform::fileCalls().write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename in the directory durable. The new content is already in place when this fails,
// so the failure is logged rather than reported as a failed save.
void syncDirectory(const std::string& directory) {
    const platform::FileCalls& sys = platform::fileCalls();
    int fd = sys.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        platform::log("save: " + failure("cannot open directory", directory));
        return;
    }
    // Some file systems cannot flush a directory at all; that is no fault of the save.
    if (sys.fsync(fd) != 0 && errno != EINVAL)
        platform::log("save: " + failure("cannot flush directory", directory));
    sys.close(fd);
}

// rename() that fails with EEXIST instead of replacing an existing target.
int renameNoReplace(const std::string& from, const std::string& to) {
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
    // Without kernel support, check first: the game is the only writer of its data directory.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return platform::fileCalls().rename(from.c_str(), to.c_str());
}

LoadResult damaged(std::string error) {
    return LoadResult{.outcome = LoadOutcome::Damaged, .progress = {}, .error = std::move(error)};
}

LoadResult unreadable(std::string error) {
    return LoadResult{
        .outcome = LoadOutcome::Unreadable, .progress = {}, .error = std::move(error)};
}

// Holds an advisory lock on "<save>.lock" while it lives, so that two runs on one folder take
// turns at reading and writing the save. Where locks do nothing (the browser) or the lock file
// cannot be made, the save goes on without it: that is no worse than before.
class SaveLock {
public:
    explicit SaveLock(const std::string& savePath) {
        const platform::FileCalls& sys = platform::fileCalls();
        fd_ = sys.open((savePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW |
                                                         O_NONBLOCK, 0666);
        if (fd_ < 0) return;
        while (sys.flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~SaveLock() {
        // Closing the descriptor releases the lock.
        if (fd_ >= 0) platform::fileCalls().close(fd_);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

bool writeSaveFile(const std::string& path, const PlayerProgress& progress, std::string* error) {
    const std::vector<uint8_t> bytes = encodeProgress(progress);
    std::string temp;
    auto fail = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    // The reader refuses anything larger, so such a record would set the player's own save aside.
    if (bytes.size() > MaxSaveFileSize)
        return fail("the record would take " + std::to_string(bytes.size()) +
                    " bytes, more than a save file may hold (" + std::to_string(MaxSaveFileSize) +
                    "); the save on disk is kept as it was");
    const platform::FileCalls& sys = platform::fileCalls();

    std::string why;
    int fd = platform::createTemporaryBeside(path, &temp, &why);
    if (fd < 0) return fail(why);
    if (!writeAll(fd, bytes.data(), bytes.size())) {
        why = failure("cannot write", temp);
    } else if (sys.fsync(fd) != 0) {
        why = failure("cannot flush", temp);
    }
    // Write errors of network and some flash file systems surface only at close.
    if (sys.close(fd) != 0 && why.empty()) why = failure("cannot close", temp);
    if (why.empty() && sys.rename(temp.c_str(), path.c_str()) != 0)
        why = failure("cannot replace", path);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return fail(why);
    }
    syncDirectory(directoryOf(path));
    return true;
}

LoadResult loadSaveFile(const std::string& path) {
    const platform::FileCalls& sys = platform::fileCalls();
    // Non-blocking so that a pipe in the save's place is refused below instead of hanging the open.
    int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return LoadResult{
                .outcome = LoadOutcome::Missing, .progress = {}, .error = path + ": no save file"};
        // Out of descriptors, an I/O error, no permission: nothing says the content is bad.
        return unreadable(failure("cannot open", path));
    }
    struct stat st {};
    std::string why;
    bool contentAtFault = true;
    if (sys.fstat(fd, &st) != 0) {
        why = failure("cannot examine", path);
        contentAtFault = false;
    } else if (!S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > MaxSaveFileSize) {
        why = path + ": " + std::to_string(st.st_size) + " bytes, too large for a save file";
    }
    std::vector<uint8_t> bytes;
    if (why.empty()) {
        // Read to the end rather than trusting the size, and stop if the file grew past the limit.
        bytes.resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        for (;;) {
            if (got == bytes.size()) bytes.resize(std::min(2 * bytes.size(), MaxSaveFileSize + 1));
            if (got > MaxSaveFileSize) {
                why = path + ": grew too large for a save file while being read";
                break;
            }
            ssize_t n = sys.read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = failure("cannot read", path);
                contentAtFault = false;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    sys.close(fd);
    if (!why.empty()) return contentAtFault ? damaged(why) : unreadable(why);

    std::string error;
    std::optional<PlayerProgress> progress = decodeProgress(bytes, &error);
    if (!progress) return damaged(path + ": " + error);
    return LoadResult{
        .outcome = LoadOutcome::Loaded, .progress = std::move(*progress), .error = {}};
}

LoadResult loadSaveFileRetrying(const std::string& path) {
    LoadResult r = loadSaveFile(path);
    // A busy disk or a moment without free descriptors passes; try a few more times.
    for (int again = 0; again < 3 && r.outcome == LoadOutcome::Unreadable; ++again)
        r = loadSaveFile(path);
    return r;
}

PlayerProgress mergeProgress(const PlayerProgress& mine, const PlayerProgress& theirs) {
    PlayerProgress merged = mine;
    IntList& stars = merged.LevelsStars;
    for (int32_t k = 0; k < theirs.LevelsStars.Count(); ++k) {
        if (k >= stars.Count())
            stars.Add(theirs.LevelsStars[k]);
        else if (theirs.LevelsStars[k] > stars[k])
            stars.Set(k, theirs.LevelsStars[k]);
    }
    return merged;
}

bool saveMerged(const std::string& path, const PlayerProgress& progress, std::string* error) {
    SaveLock lock(path);
    LoadResult onDisk = loadSaveFileRetrying(path);
    auto fail = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };
    switch (onDisk.outcome) {
        case LoadOutcome::Loaded:
            return writeSaveFile(path, mergeProgress(progress, onDisk.progress), error);
        case LoadOutcome::Missing:
            return writeSaveFile(path, progress, error);
        case LoadOutcome::Unreadable:
            return fail(onDisk.error + "; the save is not written over a file that cannot be read");
        case LoadOutcome::Damaged:
            break;
    }
    // Something other than a save took its place since the load: it is not written over.
    return fail(onDisk.error + "; it is not written over");
}

std::string moveAside(const std::string& path) {
    const std::string base = path + ".damaged";
    for (int n = 0; n < 10000; ++n) {
        std::string target = n == 0 ? base : base + "." + std::to_string(n);
        if (renameNoReplace(path, target) == 0) {
            syncDirectory(directoryOf(path));
            return target;
        }
        if (errno != EEXIST) {
            platform::log("save: " + failure("cannot move aside", path));
            return {};
        }
    }
    platform::log("save: cannot move aside " + path + ": too many damaged saves beside it");
    return {};
}

int printSave(const std::string& file, std::ostream& out, std::ostream& err) {
    LoadResult loaded = loadSaveFile(file);
    if (loaded.outcome != LoadOutcome::Loaded) {
        err << "echoband: --print-save: " << loaded.error << "\n";
        return 1;
    }
    const PlayerProgress& p = loaded.progress;
    nlohmann::ordered_json json;
    json["Name"] = p.Name;
    json["Level"] = p.Level;
    json["LevelsStars"] = p.LevelsStars.items();
    json["capacity"] = p.LevelsStars.capacity();
    json["_size"] = p.LevelsStars.Count();
    json["_version"] = p.LevelsStars.version();
    // A name that is not valid UTF-8 is shown with replacement characters rather than refused.
    out << json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

}  // namespace Assets::Scripts::Utils
