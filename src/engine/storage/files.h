#pragma once
// The persistent-data directory and plain file access on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The persistent-data directory: the command-line value when given, else $ECHOBAND_DATA_DIR, else
// $XDG_DATA_HOME/echoband (only when that is an absolute path), else ~/.local/share/echoband.
// Created when missing (a directory that cannot be created is logged with the reason); temporaries
// that earlier runs left behind are removed. No trailing '/'.
std::string resolveDataDir(const std::string& commandLineValue);

// Creates a new, uniquely named temporary file beside path ("path.tmp.<pid>-XXXXXX"), so that two
// runs on one directory never write into each other's. Returns its descriptor and sets *tmpName,
// or returns -1 and says why in *error, naming the directory.
int createTemporaryBeside(const std::string& path, std::string* tmpName, std::string* error);
// Removes temporaries of createTemporaryBeside in dir whose run has ended: only those beside the
// game's own files (sav.sav and prefs.json, or `files`), never another program's.
void removeStaleTemporaries(const std::string& dir);
void removeStaleTemporaries(const std::string& dir, const std::vector<std::string>& files);

// Whole-file helpers; they report failure instead of throwing.
// Refuses a file over maxBytes (checked before reading and while reading, so a device without end
// is refused too) and, when regularOnly, anything but a regular file, opened so that a pipe cannot
// block; says why in *error.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes);
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes,
                                             std::string* error, bool regularOnly = true);
// Writes through a temporary file in the same directory and renames it over path, so a reader
// never sees a cut file.
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error);
// Renames path to path + suffix, or + suffix + ".1", ".2", … so nothing earlier is overwritten.
// Returns the new path, or empty on failure.
std::string moveAsideFile(const std::string& path, const std::string& suffix);
// Called with the path after writeFileAtomic or moveAsideFile changed a file: the browser build
// makes its storage durable there, so a save made just before the tab closes is kept. None by
// default.
using FileChangedHook = void (*)(const std::string& path);
void setFileChangedHook(FileChangedHook hook);
// Creates a fresh directory of this process's own under the system's temporary folder, named
// prefix followed by random letters (mkdtemp), so runs in parallel never share one. Returns its
// path, or empty when it cannot be made.
std::string makeTempDir(const std::string& prefix);

}  // namespace platform
