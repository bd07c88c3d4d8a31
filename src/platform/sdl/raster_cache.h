#pragma once
// Rasterised sprites kept on disk between runs, so a start draws its art without rasterising
// SVG again. An entry holds the texels ready for upload, keyed by the art file's path, size and
// modification time and the raster's size, so an edited file is rasterised afresh. An entry's
// modification time is when it was last used.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class RasterCache {
public:
    // dir empty: nothing is kept on disk. The folder is made when the first entry is stored.
    // The folder is kept under `budgetBytes`: the first store of a run removes the entries used
    // least recently (old sizes, art that has changed) until three quarters of it is left.
    static constexpr std::uintmax_t kDefaultBudget = std::uintmax_t{128} << 20;
    explicit RasterCache(std::string dir, std::uintmax_t budgetBytes = kDefaultBudget)
        : dir_(std::move(dir)), budget_(budgetBytes) {}

    // Rasters made when the game was built and shipped beside its art, so that a first start
    // reads them as a later one reads its cache. Entries are keyed by the art file's path under
    // artRoot and a hash of its contents (an installed file's time is the installer's), and are
    // checked as the cache's are; at run time the folder is only read. Art outside artRoot is
    // never found here.
    static RasterCache shipped(std::string dir, std::string artRoot);

    bool enabled() const { return !dir_.empty(); }

    // Reads the raster of `path` at width x height, if one is stored: `begin` gets its size
    // (w x h texels) and may refuse it, then `rows` gets it a band of rows at a time, so no copy
    // of the whole raster is ever held. False when there is no valid entry or a callback refused.
    // `variant` tells apart rasters prepared differently (e.g. premultiplied or not).
    // An entry is never larger than the raster asked for plus this many texels on each side (the
    // renderer's padding and the rasteriser's rounding up); a larger one is damaged and is refused
    // before `begin`.
    static constexpr int kBorder = 2;
    using BeginFn = std::function<bool(int w, int h)>;
    using RowsFn = std::function<bool(const std::uint32_t* texels, int y, int rows)>;
    bool load(const std::string& path, int width, int height, int variant, const BeginFn& begin,
              const RowsFn& rows) const;
    // Whether an entry for the raster is stored (it may still turn out damaged when loaded).
    bool holds(const std::string& path, int width, int height, int variant) const;
    // Stores an entry; a failure only means the next start rasterises again.
    void store(const std::string& path, int width, int height, int variant,
               const std::uint32_t* texels, int w, int h, int pitchBytes) const;

    // A shipped folder's list of what it holds (the file `kIndexName` in it): for each art path
    // under artRoot, the raster sizes and variants stored. The build writes it once the rasters
    // are made; false, with the reason, when it cannot.
    static constexpr const char* kIndexName = "index";
    bool writeIndex(std::string* error) const;
    // The shipped raster of `path` nearest width x height, for a frame to draw stretched until
    // the exact one is made: of the other sizes stored for the art as it is now, the smallest at
    // least as large on both sides, else the largest. False when there is none, or the folder's
    // index is missing or damaged (which is reported once). Read on one thread only.
    bool nearest(const std::string& path, int width, int height, int variant, int* w, int* h) const;

    // The user's cache folder for rasters: $ECHOBAND_CACHE_DIR, else $XDG_CACHE_HOME/echoband
    // (when absolute), else ~/.cache/echoband; each with /rasters. Empty when none is known.
    static std::string defaultDir();

private:
    std::string key(const std::string& path, int width, int height, int variant) const;
    std::string fileFor(const std::string& key) const;
    void pruneOnce() const;
    static constexpr int kBandTexels = 64 * 1024;  // read a band of rows at a time
    mutable std::unique_ptr<std::uint32_t[]> bandBuffer_;
    mutable size_t bandBufferTexels_ = 0;
    std::string dir_;
    std::uintmax_t budget_;
    std::string artRoot_;  // set for shipped rasters: keys by contents, never writes on a load
    mutable bool pruned_ = false;
    // The shipped folder's index, read when first asked, by art path under artRoot_.
    struct Stored {
        int w, h, variant;
    };
    void readIndex() const;
    mutable std::unordered_map<std::string, std::vector<Stored>> index_;
    mutable bool indexRead_ = false;
};

}  // namespace platform
