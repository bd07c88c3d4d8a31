#pragma once
// Rasterised sprites kept on disk between runs, so a start draws its art without rasterising
// SVG again. An entry holds the texels ready for upload, keyed by the art file's path, size and
// modification time and the raster's size, so an edited file is rasterised afresh.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class RasterCache {
public:
    // dir empty: nothing is kept on disk. The folder is made when the first entry is stored.
    explicit RasterCache(std::string dir) : dir_(std::move(dir)) {}

    bool enabled() const { return !dir_.empty(); }

    // The texels of the raster of `path` at width x height (the stored size, w x h, comes back
    // in *w and *h); false when there is no valid entry. `variant` tells apart rasters prepared
    // differently (e.g. premultiplied or not).
    bool load(const std::string& path, int width, int height, int variant,
              std::vector<std::uint32_t>* texels, int* w, int* h) const;
    // Stores an entry; a failure only means the next start rasterises again.
    void store(const std::string& path, int width, int height, int variant,
               const std::uint32_t* texels, int w, int h, int pitchBytes) const;

    // The user's cache folder for rasters: $ECHOBAND_CACHE_DIR, else $XDG_CACHE_HOME/echoband
    // (when absolute), else ~/.cache/echoband; each with /rasters. Empty when none is known.
    static std::string defaultDir();

private:
    std::string key(const std::string& path, int width, int height, int variant) const;
    std::string fileFor(const std::string& key) const;
    std::string dir_;
};

}  // namespace platform
