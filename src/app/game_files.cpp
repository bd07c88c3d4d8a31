#include "app/game_files.h"

#include <utility>

namespace echoband {

namespace fs = std::filesystem;

GameFiles findGameFiles(const fs::path& programDir, GameFiles buildTree) {
    GameFiles f = std::move(buildTree);
    f.installed = false;
    if (programDir.empty()) return f;
    std::error_code ec;
    const fs::path share = programDir / ".." / "share" / "echoband";
    if (!fs::is_directory(share / "assets" / "scenes", ec)) return f;
    f.installed = true;
    f.assetDir = (share / "assets").lexically_normal().string();
    f.clipDir = (share / "clips").lexically_normal().string();
    f.localeDir = (share / "locale").lexically_normal().string();
    f.rasterDir = (share / "rasters").lexically_normal().string();
    // A package that depends on the system's fonts installs no copies; the configured paths
    // are the system's then.
    const fs::path fonts = share / "fonts";
    if (fs::is_regular_file(fonts / "DejaVuSans.ttf", ec))
        f.regularFont = (fonts / "DejaVuSans.ttf").lexically_normal().string();
    if (fs::is_regular_file(fonts / "DejaVuSans-Bold.ttf", ec))
        f.boldFont = (fonts / "DejaVuSans-Bold.ttf").lexically_normal().string();
    return f;
}

fs::path programDir() {
#ifdef __EMSCRIPTEN__
    return {};  // the page's files are preloaded at its data package's paths
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
#endif
}

}  // namespace echoband
