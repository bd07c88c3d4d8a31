#include "progress/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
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
        ssize_t n = ::write(fd, data, size);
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
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        platform::log("save: " + failure("cannot open directory", directory));
        return;
    }
    // Some file systems cannot flush a directory at all; that is no fault of the save.
    if (::fsync(fd) != 0 && errno != EINVAL)
        platform::log("save: " + failure("cannot flush directory", directory));
    ::close(fd);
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
    return ::rename(from.c_str(), to.c_str());
}

LoadResult damaged(std::string error) {
    return LoadResult{.outcome = LoadOutcome::Damaged, .progress = {}, .error = std::move(error)};
}

}  // namespace

bool writeSaveFile(const std::string& path, const PlayerProgress& progress, std::string* error) {
    const std::vector<uint8_t> bytes = encodeProgress(progress);
    std::string temp;
    auto fail = [&](std::string why) {
        if (error != nullptr) *error = std::move(why);
        return false;
    };

    std::string why;
    int fd = platform::createTemporaryBeside(path, &temp, &why);
    if (fd < 0) return fail(why);
    if (!writeAll(fd, bytes.data(), bytes.size())) {
        why = failure("cannot write", temp);
    } else if (::fsync(fd) != 0) {
        why = failure("cannot flush", temp);
    }
    // Write errors of network and some flash file systems surface only at close.
    if (::close(fd) != 0 && why.empty()) why = failure("cannot close", temp);
    if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0)
        why = failure("cannot replace", path);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return fail(why);
    }
    syncDirectory(directoryOf(path));
    return true;
}

LoadResult loadSaveFile(const std::string& path) {
    // Non-blocking so that a pipe in the save's place is refused below instead of hanging the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return LoadResult{
                .outcome = LoadOutcome::Missing, .progress = {}, .error = path + ": no save file"};
        return damaged(failure("cannot open", path));
    }
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0) {
        why = failure("cannot examine", path);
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
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = failure("cannot read", path);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    if (!why.empty()) return damaged(why);

    std::string error;
    std::optional<PlayerProgress> progress = decodeProgress(bytes, &error);
    if (!progress) return damaged(path + ": " + error);
    return LoadResult{
        .outcome = LoadOutcome::Loaded, .progress = std::move(*progress), .error = {}};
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
