#pragma once
// Where the program finds its scenes, art, clips and fonts: beside an installed program in
// ../share/echoband (so a prefix can be moved as a whole), else where the build tree keeps them.
#include <filesystem>
#include <string>

namespace echoband {

struct GameFiles {
    std::string assetDir;  // scenes/, templates/, art/
    std::string clipDir;   // the rendered WAV clips
    std::string regularFont;
    std::string boldFont;
    std::string localeDir;  // the compiled message catalogs, <language>.mo
    std::string rasterDir;  // the first screen's rasters, made by the build (RasterCache::shipped)
    bool installed = false;  // found under share/echoband beside the program
};

// programDir is the folder the running program is in; buildTree is where the caller's build keeps
// the files (the caller's own, since the browser's page reads them at its data package's paths).
GameFiles findGameFiles(const std::filesystem::path& programDir, GameFiles buildTree);

// The folder of the running program (from the system, not from argv[0]); empty if unknown.
std::filesystem::path programDir();

}  // namespace echoband
