#pragma once
// Makes one call of the file layer fail, or stops the process there as a crash or kill -9 would,
// counting every call from the moment it is made. Restores the real calls when it goes.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "engine/storage/file_calls.h"

namespace faults {

struct Plan {
    long failAt = -1;     // the call (counted from 0) that fails, or -1 for none
    int error = EIO;      // the errno it fails with
    bool failAfter = false;  // every call from failAt on fails, not just that one
    bool kill = false;    // at failAt the process is killed instead
    long calls = 0;       // calls made so far
};

inline Plan& plan() {
    static Plan p;
    return p;
}

// True when this call is to fail (errno is set); kills the process when the plan says so.
inline bool hit() {
    Plan& p = plan();
    const long n = p.calls++;
    if (p.failAt < 0 || n < p.failAt || (n > p.failAt && !p.failAfter)) return false;
    if (p.kill) ::kill(::getpid(), SIGKILL);
    errno = p.error;
    return true;
}

inline const platform::FileCalls& real() {
    return platform::systemFileCalls();
}

class Injected {
public:
    explicit Injected(Plan p) {
        plan() = p;
        platform::fileCalls() = platform::FileCalls{
            [](const char* path, int flags, mode_t mode) {
                return hit() ? -1 : real().open(path, flags, mode);
            },
            [](char* pattern, int flags) { return hit() ? -1 : real().mkostemp(pattern, flags); },
            [](int fd, struct stat* st) { return hit() ? -1 : real().fstat(fd, st); },
            [](int fd, void* buf, size_t size) -> ssize_t {
                return hit() ? -1 : real().read(fd, buf, size);
            },
            [](int fd, const void* buf, size_t size) -> ssize_t {
                return hit() ? -1 : real().write(fd, buf, size);
            },
            [](int fd) { return hit() ? -1 : real().fsync(fd); },
            [](int fd) {
                // A failed close still closes, as the kernel's does.
                if (hit()) {
                    int e = errno;
                    real().close(fd);
                    errno = e;
                    return -1;
                }
                return real().close(fd);
            },
            [](const char* from, const char* to) { return hit() ? -1 : real().rename(from, to); },
            [](int fd, int op) { return hit() ? -1 : real().flock(fd, op); },
        };
    }
    ~Injected() {
        platform::fileCalls() = platform::systemFileCalls();
        plan() = Plan{};
    }
    Injected(const Injected&) = delete;
    Injected& operator=(const Injected&) = delete;
    long calls() const { return plan().calls; }
};

}  // namespace faults
