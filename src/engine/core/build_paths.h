#pragma once
// Where this build keeps the game's files: the build folder's paths for the desktop program,
// tests and tools, the data package's paths for the browser's page. They are compiled into one
// small source of their own, so that no other file's compile depends on the folder the tree was
// cloned to and a compiler cache hits from any clone.
namespace platform {

const char* buildAssetDir();
const char* buildClipDir();
const char* buildLocaleDir();
const char* buildFont();
const char* buildFontBold();
// The first screen's rasters the build made (tools/firstrasters); empty for the page.
const char* buildFirstRasterDir();

}  // namespace platform
