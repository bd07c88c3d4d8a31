/*
 * Finds the data directory and reads, replaces and sets aside files so that a failed save leaves
 * the old one intact. A write goes to a temporary file in the target's own directory, is flushed,
 * and is then renamed over the target. The temporary's name carries the process id, which lets a
 * later start tell a leftover from a file still being written. A process-wide hook, if set, hears
 * of each finished write or move.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
FileChangedHook fileChanged = nullptr;
}

// Null turns the notices off. The hook runs inside the call that changed the file, before that
// call returns.
void setFileChangedHook(FileChangedHook hook) {
    fileChanged = hook;
}

// The first non-empty source wins, from the command line down to a folder relative to the working
// directory. The path is returned even when it cannot be created, so later writes there may fail.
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

int createTemporaryBeside(const std::string& path, std::string* tmpName, std::string* error) {
    // For save.json in process 4321 this is save.json.tmp.4321-XXXXXX, whose X's mkostemp replaces
    // in the buffer. The same directory keeps the later rename within one file system, where it is
    // atomic.
    std::string name = path + ".tmp." + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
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

void removeStaleTemporaries(const std::string& dir) {
    std::error_code ec;
    // If the directory cannot be opened, the iterator starts at its end and nothing is removed.
    for (auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Older builds wrote through one fixed "<file>.tmp"; one left behind is a crash's.
        if (name.size() > 4 && name.ends_with(".tmp") && entry.is_regular_file(ec)) {
            fs::remove(entry.path(), ec);
            continue;
        }
        auto at = name.rfind(".tmp.");
        if (at == std::string::npos) continue;
        // "<file>.tmp.<pid>-XXXXXX": stale once no process of that id runs.
        const std::string rest = name.substr(at + 5);
        auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // In "4321-Ab12Cd" the first non-digit is the dash at 4, so the id is 4321. Without this
        // test strtol would read "12x-" as 12.
        if (pid <= 0 || rest.find_first_not_of("0123456789") != dash) continue;
        // Signal 0 only probes. ESRCH alone proves the process gone; EPERM means it runs under
        // another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        fs::remove(entry.path(), ec);
    }
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data;
    char buf[4096];
    // The last, short block makes read fail but still sets gcount: 5000 bytes arrive as 4096 and
    // then 904.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        data.insert(data.end(), buf, buf + in.gcount());
        if (data.size() > maxBytes) return std::nullopt;
    }
    return data;
}

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::string tmp;
    int fd = createTemporaryBeside(path, &tmp, error);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close and unlink may change errno, which fail turns into the message.
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write " + tmp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The content must reach the disk before the rename, or a crash could leave the new name on
    // missing data.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot flush " + tmp);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace " + path);
    }
    // Make the rename itself durable.
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    // The new file is already in place, so failing to open the directory does not fail the save.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (fileChanged) fileChanged(path);
    return true;
}

std::string moveAsideFile(const std::string& path, const std::string& suffix) {
    std::error_code ec;
    std::string target = path + suffix;
    // Earlier copies are kept: with suffix ".bad" the names tried are x.bad, x.bad.1, x.bad.2.
    for (int n = 1; fs::exists(target, ec); ++n) target = path + suffix + "." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    if (fileChanged) fileChanged(target);
    return target;
}

std::string makeTempDir(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) return {};
    return name;
}

}  // namespace platform
