/*
 * Holds the replaceable table of system calls that storage code goes through, beside a constant
 * copy of the originals.
 */
#include "engine/storage/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// The system's open is variadic, so this wrapper fixes its three arguments.
int openFile(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const FileCalls kSystem{openFile, ::mkostemp, ::fstat,  ::read, ::write,
                        ::fsync,  ::close,    ::rename, ::flock};
FileCalls current = kSystem;

}  // namespace

FileCalls& fileCalls() {
    return current;
}

const FileCalls& systemFileCalls() {
    return kSystem;
}

}  // namespace platform
