#pragma once
// Paths of the build that a test program needs. Each program's own are compiled into a small
// generated source of its own (echo_test's PATHS in tests/CMakeLists.txt), so that no test file's
// compile depends on the folder the tree was cloned to and a compiler cache hits from any clone.
// The game's own folders are in engine/core/build_paths.h.
const char* testDataDir();     // the test folder's data/ in the source tree
const char* echobandBinary();  // the desktop program, for end-to-end runs
const char* makesaveBinary();  // the tool that writes saves, for the player's end-to-end runs
