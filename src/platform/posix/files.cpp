/*
 * Chooses the data folder and reads, replaces and sets aside the files in it. A write goes to a
 * temporary file beside its target, which is flushed and then renamed over it, so a reader finds
 * either the old content or the new. The temporary's name carries the writer's process id, and
 * resolveDataDir uses that to clear out what dead processes left behind. Reading and writing go
 * largely through the fileCalls() table, and failures come back as return values with an optional
 * message. One process-wide hook hears of each completed write or move.
 */
#include "engine/storage/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/storage/file_calls.h"
#include "engine/core/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// Null means nobody is told; a later setFileChangedHook call replaces the earlier hook.
FileChangedHook fileChanged = nullptr;
}

void setFileChangedHook(FileChangedHook hook) {
    fileChanged = hook;
}

// The first non-empty source wins: command line, ECHOBAND_DATA_DIR, the XDG folder, HOME, then a
// folder relative to the working directory. The path is returned even when it cannot be created,
// so the caller still runs, without saving.
std::string resolveDataDir(const std::string& commandLineValue) {
    std::string dir = commandLineValue;
    if (dir.empty())
        if (const char* e = std::getenv("ECHOBAND_DATA_DIR"); e && *e) dir = e;
    if (dir.empty()) {
        // The XDG rules: a relative XDG_DATA_HOME is invalid and is ignored.
        if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
            dir = std::string(x) + "/echoband";
        else if (const char* h = std::getenv("HOME"); h && *h)
            dir = std::string(h) + "/.local/share/echoband";
        else
            dir = "echoband-data";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        log("data directory " + dir + " cannot be created: " +
            (ec ? ec.message() : std::string("a file of that name is in the way")) +
            "; progress and preferences will not be saved");
    else
        removeStaleTemporaries(dir);
    return dir;
}

// The file sits in the target's own folder because a rename is atomic only within one filesystem.
// On success the caller owns the descriptor and must rename or unlink the file; tmpName must not
// be null, while error may be.
int createTemporaryBeside(const std::string& path, std::string* tmpName, std::string* error) {
    std::string name = path + ".tmp." + std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = fileCalls().mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        std::string dir = fs::path(path).parent_path().string();
        if (error)
            *error = "cannot create a file in " + (dir.empty() ? "." : dir) + ": " +
                     std::strerror(errno);
        return -1;
    }
    // mkostemp makes the file private; a save is an ordinary file of the user's. The owner keeps
    // reading and writing it whatever the mask says (the browser's file layer starts at 0777).
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, (0666 & ~mask) | 0600);
    *tmpName = buf.data();
    return fd;
}

namespace {

// True with *pid left at 0 means the old fixed name, which has no owner to look up; true with a
// positive *pid names the process that made the file.
bool isOwnTemporary(const std::string& name, const std::vector<std::string>& files,
                    long* pid) {
    *pid = 0;
    for (const std::string& file : files) {
        // Older builds wrote through one fixed "<file>.tmp"; one left behind is a crash's.
        if (name == file + ".tmp") return true;
        // "<file>.tmp.<pid>-XXXXXX", as createTemporaryBeside names them: six letters or digits.
        const std::string head = file + ".tmp.";
        if (!name.starts_with(head)) continue;
        const std::string rest = name.substr(head.size());
        const auto dash = rest.find('-');
        // For "sav.sav.tmp.4321-a1B2c3" the rest is "4321-a1B2c3": the dash is at 4 and the size
        // is 11, that is 4 + 7 for the dash and six characters.
        if (dash == std::string::npos || dash == 0 || rest.size() != dash + 7) continue;
        if (rest.find_first_not_of("0123456789") != dash) continue;
        if (!std::all_of(rest.begin() + static_cast<long>(dash) + 1, rest.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        *pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Zero is refused because kill would take it as the caller's whole process group.
        return *pid > 0;
    }
    return false;
}

}  // namespace

void removeStaleTemporaries(const std::string& dir) {
    removeStaleTemporaries(dir, {"sav.sav", "prefs.json"});
}

void removeStaleTemporaries(const std::string& dir, const std::vector<std::string>& files) {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        long pid = 0;
        // Only names the game itself makes: the folder may be one the player shares with other
        // programs' work.
        if (!isOwnTemporary(name, files, &pid) || !entry.is_regular_file(ec)) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Any error but
        // ESRCH, such as EPERM, means it may be alive and still writing, so its file stays.
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        fs::remove(entry.path(), ec);
    }
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes) {
    return readFile(path, maxBytes, nullptr);
}

// Returns the whole content, or nullopt with the reason in error if that is not null. An empty
// file gives an empty vector, not nullopt. With regularOnly false, pipes and devices are read too,
// up to maxBytes.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes,
                                             std::string* error, bool regularOnly) {
    const FileCalls& sys = fileCalls();
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The limit as shown in messages: 4194304 gives "4 MiB", 1000 gives "1000 bytes".
    const std::string bound = maxBytes % (1 << 20) == 0
                                  ? std::to_string(maxBytes >> 20) + " MiB"
                                  : std::to_string(maxBytes) + " bytes";
    auto failErrno = [&](const std::string& what) {
        return fail(what + " " + path + ": " + std::strerror(errno));
    };
    // Non-blocking, so that a pipe in the file's place is refused instead of hanging the open.
    int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0), 0);
    if (fd < 0) return failErrno("cannot open");
    struct stat st {};
    if (sys.fstat(fd, &st) != 0) {
        // close may change errno, so the value is kept for the message.
        int saved = errno;
        sys.close(fd);
        errno = saved;
        return failErrno("cannot examine");
    }
    if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
        sys.close(fd);
        return fail(path + " is not a regular file");
    }
    // Refuses a file already too large before any memory is reserved for it; the loop checks again
    // because the size can change while reading.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes) {
        sys.close(fd);
        return fail(path + " is larger than " + bound);
    }
    std::vector<uint8_t> data;
    data.reserve(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0);
    uint8_t buf[16384];
    for (;;) {
        ssize_t n = sys.read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            sys.close(fd);
            errno = saved;
            return failErrno("cannot read");
        }
        if (n == 0) break;
        // Stop as soon as the file is past the bound: a device or a growing file has no end.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            sys.close(fd);
            return fail(path + " is larger than " + bound);
        }
        data.insert(data.end(), buf, buf + n);
    }
    sys.close(fd);
    return data;
}

// On a failure before the rename, path keeps its previous content and the temporary is unlinked.
// data may hold any bytes; a size of 0 skips the loop and leaves an empty file.
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    const FileCalls& sys = fileCalls();
    std::string tmp;
    int fd = createTemporaryBeside(path, &tmp, error);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted.
        ssize_t n = sys.write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            sys.close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (sys.fsync(fd) != 0 || sys.close(fd) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot flush " + tmp);
    }
    // This must follow the flush: renaming first could leave path naming incomplete data after a
    // power cut.
    if (sys.rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace " + path);
    }
    // Make the rename itself durable.
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // The new content is already in place, so failing to open the folder does not turn the result
    // into a failure.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (fileChanged) fileChanged(path);
    return true;
}

// Returns the new name, or an empty string when the rename fails.
std::string moveAsideFile(const std::string& path, const std::string& suffix) {
    std::error_code ec;
    std::string target = path + suffix;
    // Earlier copies are kept: with suffix ".bad", a taken "sav.sav.bad" leads to "sav.sav.bad.1",
    // then "sav.sav.bad.2".
    for (int n = 1; fs::exists(target, ec); ++n) target = path + suffix + "." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    // The hook gets the new name, not the one that vanished.
    if (fileChanged) fileChanged(target);
    return target;
}

std::string makeTempDir(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen letters into name itself, so name is the created folder
    // afterwards.
    if (!::mkdtemp(name.data())) return {};
    return name;
}

}  // namespace platform
