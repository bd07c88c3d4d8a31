#pragma once
// The system calls the file layer makes, gathered in one table so that a test can make any one of
// them fail (or stop the process there) and check that nothing the player saved is lost.
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*mkostemp)(char* pattern, int flags);
    int (*fstat)(int fd, struct stat* st);
    ssize_t (*read)(int fd, void* buf, size_t size);
    ssize_t (*write)(int fd, const void* buf, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*flock)(int fd, int operation);
};

// The table in use; the real calls unless a test has put others in.
FileCalls& fileCalls();
// The real calls, for a test's replacements to hand on to.
const FileCalls& systemFileCalls();

}  // namespace platform
