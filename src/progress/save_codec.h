#pragma once
// The save file's content: one PlayerProgress in the MS-NRBF binary object format.
//
// The writer produces the one fixed layout the game has always written (ids 1 record, 2 library,
// 3 Name, 4 list, 5 element array; 444 bytes plus 4 per array slot). The reader parses the record
// grammar instead, so a file from another writer of the same format and class also loads: any
// library name, any Name, any version of the core library in the list's class name, objects
// inline or by reference in any order, members in any order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "progress/player_progress.h"

namespace Assets::Scripts::Utils {

// The file bytes for a record; the list's capacity and version are written as they are.
std::vector<uint8_t> encodeProgress(const PlayerProgress& progress);

// The record held by the bytes, or nothing when they are not a readable PlayerProgress; then
// *error (when given) says what is wrong and at which byte offset. Never throws on bad input and
// never allocates more than the bytes can hold. Bytes after the end-of-message record are ignored,
// as the format's own readers do.
std::optional<PlayerProgress> decodeProgress(std::span<const uint8_t> bytes, std::string* error);

}  // namespace Assets::Scripts::Utils
