#pragma once
// The save file on disk: replaced atomically, loaded with a verdict, set aside when damaged, and
// printed for `echoband --print-save FILE`.
//
// The store's load is meant to go: loadSaveFile; on Missing write firstRunProgress() and load
// again; on Damaged log the error, moveAside, then do the same; when the write fails, log it and
// play on with the new record from memory. So a damaged save is kept, never overwritten.
#include <cstddef>
#include <iosfwd>
#include <string>

#include "progress/player_progress.h"

namespace Assets::Scripts::Utils {

// Larger files are not saves (a real one is under a kilobyte plus 4 bytes per level); they are
// refused unread, so a huge file cannot exhaust memory.
constexpr size_t MaxSaveFileSize = 16 * 1024 * 1024;

// Replaces the file at `path` with `progress` (a record larger than MaxSaveFileSize is refused,
// since no load would take it back): the bytes go to a temporary of its own in the same
// directory (`path` + ".tmp." + process id + a unique tail, so two runs never share one), are
// flushed to disk, and the temporary is renamed over the old file, then the directory is flushed. A
// crash or a full disk at any point leaves either the old file or the new one, never a cut one. On
// failure returns false, says why in *error (when given), leaves the old file as it was and removes
// the temporary.
bool writeSaveFile(const std::string& path, const PlayerProgress& progress, std::string* error);

enum class LoadOutcome {
    Loaded,   // the file holds a readable record
    Missing,  // there is no file (nor its directory)
    Damaged,  // a file is there but is not a readable record (its content is at fault)
    Unreadable,  // a file is there but could not be read this time (an I/O error, no free
                 // descriptors, no permission): it may be a good save, so it is left alone
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Missing;
    PlayerProgress progress;  // the record, when Loaded
    std::string error;        // "<path>: <what is wrong>", when not Loaded
};

// Reads the whole file and decodes it. A file that cannot be opened or read is Unreadable; one
// whose content does not decode (or is no regular file, or too large) is Damaged.
LoadResult loadSaveFile(const std::string& path);
// loadSaveFile, tried again a few times while the file is Unreadable.
LoadResult loadSaveFileRetrying(const std::string& path);

// `mine` with each level's better rank of the two and the levels only `theirs` has.
PlayerProgress mergeProgress(const PlayerProgress& mine, const PlayerProgress& theirs);
// Saves `progress` so that another run's wins on the same folder are kept: under a lock on
// "<path>.lock" it reads the save again, merges it in (mergeProgress) and writes. A file there that
// cannot be read, or is not a save, is never written over.
bool saveMerged(const std::string& path, const PlayerProgress& progress, std::string* error);

// Renames the file at `path` to `path` + ".damaged", or ".damaged.1", ".damaged.2"... whichever
// is free first, never replacing an earlier one. Returns the new name, or "" (and logs why) when
// the file could not be moved.
std::string moveAside(const std::string& path);

// `echoband --print-save FILE`: writes the record as one line of JSON (Name, Level, LevelsStars,
// and the list's capacity, _size and _version) to `out` and returns 0; or writes why to `err` and
// returns 1 when the file is missing or not a readable record.
int printSave(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace Assets::Scripts::Utils
