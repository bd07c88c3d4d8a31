#include "platform/sdl/raster_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'E', 'B', 'R', 'A', 'S', 'T', '0', '3'};

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct Header {
    char magic[8];
    std::uint32_t keyBytes;
    std::int32_t w, h;
};

// A checksum of an entry's size and texels, stored after them: a flipped bit or a header whose
// sides were swapped is caught, and the entry is rebuilt instead of drawn garbled.
struct Checksum {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
};

// The cache's own temporaries: "<16 hex digits>.raster.XXXXXX", as store names them.
bool isOwnTemporary(const std::string& name) {
    constexpr size_t kHex = 16, kSuffix = sizeof ".raster." - 1, kTail = 6;
    if (name.size() != kHex + kSuffix + kTail || name.compare(kHex, kSuffix, ".raster.") != 0)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i >= kHex && i < kHex + kSuffix) continue;
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < kHex ? !std::isxdigit(c) : !std::isalnum(c)) return false;
    }
    return true;
}

}  // namespace

std::string RasterCache::defaultDir() {
    if (const char* d = std::getenv("ECHOBAND_CACHE_DIR"); d && *d)
        return std::string(d) + "/rasters";
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/')
        return std::string(x) + "/echoband/rasters";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/echoband/rasters";
    return {};
}

RasterCache RasterCache::shipped(std::string dir, std::string artRoot) {
    RasterCache c(artRoot.empty() ? std::string() : std::move(dir),
                  std::numeric_limits<std::uintmax_t>::max());
    c.artRoot_ = fs::path(artRoot).lexically_normal().string();
    return c;
}

std::string RasterCache::key(const std::string& path, int width, int height, int variant) const {
    std::error_code ec;
    if (!artRoot_.empty()) {
        const fs::path rel = fs::path(path).lexically_normal().lexically_relative(artRoot_);
        if (rel.empty() || *rel.begin() == "..") return {};
        // Art is a few kilobytes of text, so hashing it costs little. Like every file the game
        // reads, it is opened so that a pipe cannot block, and bounded (art over 1 MiB is refused
        // where it is drawn anyway).
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return {};
        struct stat st {};
        constexpr off_t kMostArtBytes = off_t{1} << 20;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostArtBytes) {
            ::close(fd);
            return {};
        }
        std::uint64_t h = 1469598103934665603ull, bytes = 0;
        unsigned char buf[16384];
        ssize_t n = 0;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            for (ssize_t i = 0; i < n; ++i) {
                h ^= buf[i];
                h *= 1099511628211ull;
            }
            if (n > 0) bytes += static_cast<std::uint64_t>(n);
        }
        ::close(fd);
        if (n < 0 || bytes > static_cast<std::uint64_t>(kMostArtBytes)) return {};
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        return "shipped|" + rel.generic_string() + "|" + std::to_string(bytes) + "|" + hex + "|" +
               std::to_string(width) + "x" + std::to_string(height) + "|" + std::to_string(variant);
    }
    auto size = fs::file_size(path, ec);
    if (ec) return {};
    auto time = fs::last_write_time(path, ec);
    if (ec) return {};
    // libc++ (the browser build's) counts file times in a 128-bit integer, which to_string lacks.
    const auto ticks = static_cast<long long>(time.time_since_epoch().count());
    return path + "|" + std::to_string(size) + "|" + std::to_string(ticks) + "|" +
           std::to_string(width) + "x" + std::to_string(height) + "|" + std::to_string(variant);
}

std::string RasterCache::fileFor(const std::string& k) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.raster", static_cast<unsigned long long>(fnv1a(k)));
    return dir_ + name;
}

bool RasterCache::holds(const std::string& path, int width, int height, int variant) const {
    if (!enabled()) return false;
    const std::string k = key(path, width, height, variant);
    struct stat st {};
    return !k.empty() && ::stat(fileFor(k).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RasterCache::load(const std::string& path, int width, int height, int variant,
                       const BeginFn& begin, const RowsFn& rows) const {
    if (!enabled()) return false;
    std::string k = key(path, width, height, variant);
    if (k.empty()) return false;
    const std::string file = fileFor(k);
    // Non-blocking and regular files only, so a pipe in an entry's place cannot hang the start.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(f = ::fdopen(fd, "rb"))) {
        ::close(fd);
        return false;
    }
    Header head{};
    std::string stored;
    bool ok = std::fread(&head, sizeof head, 1, f) == 1 &&
              std::memcmp(head.magic, kMagic, sizeof kMagic) == 0 && head.keyBytes == k.size() &&
              head.w > 0 && head.h > 0 && head.w <= width + 2 * kBorder &&
              head.h <= height + 2 * kBorder;
    // The texels the header claims must be what the file holds, before anything is allocated.
    ok = ok && static_cast<std::uint64_t>(st.st_size) ==
                   sizeof head + std::uint64_t{head.keyBytes} +
                       std::uint64_t{4} * static_cast<std::uint64_t>(head.w) *
                           static_cast<std::uint64_t>(head.h) +
                       sizeof(std::uint64_t);
    if (ok) {
        stored.resize(head.keyBytes);
        // The whole key is compared, so two keys that share a file name never mix.
        ok = std::fread(stored.data(), 1, stored.size(), f) == stored.size() && stored == k;
    }
    bool damaged = !ok;
    ok = ok && begin(head.w, head.h);
    Checksum sum;
    sum.add(&head.w, sizeof head.w);
    sum.add(&head.h, sizeof head.h);
    if (ok) {
        const int band = std::max(1, kBandTexels / head.w);
        const size_t bandTexels = static_cast<size_t>(band) * static_cast<size_t>(head.w);
        // One buffer serves every load, left uninitialised: a fresh zeroed one per entry cost
        // more in page faults than reading the file.
        if (bandBufferTexels_ < bandTexels) {
            bandBuffer_.reset(new std::uint32_t[bandTexels]);
            bandBufferTexels_ = bandTexels;
        }
        for (int y = 0; ok && y < head.h; y += band) {
            int n = std::min(band, head.h - y);
            size_t count = static_cast<size_t>(n) * static_cast<size_t>(head.w);
            const bool read =
                std::fread(bandBuffer_.get(), sizeof(std::uint32_t), count, f) == count;
            damaged = !read;
            ok = read && rows(bandBuffer_.get(), y, n);
            if (ok) sum.add(bandBuffer_.get(), count * sizeof(std::uint32_t));
        }
        std::uint64_t expected = 0;
        if (ok) {
            damaged = std::fread(&expected, sizeof expected, 1, f) != 1 || expected != sum.h;
            ok = !damaged;
        }
    }
    std::fclose(f);
    // Shipped rasters belong to the installed game, which the game does not change.
    if (!artRoot_.empty()) return ok;
    // A damaged entry goes, so the raster made in its place is stored afresh.
    if (damaged) {
        std::error_code removed;
        fs::remove(file, removed);
    }
    // The entry's time says when it was last used, for pruning; a day's precision is enough, so
    // most loads write nothing.
    if (ok) {
        std::error_code ec;
        const auto now = fs::file_time_type::clock::now();
        if (now - fs::last_write_time(file, ec) > std::chrono::hours(24) && !ec)
            fs::last_write_time(file, now, ec);
    }
    return ok;
}

void RasterCache::pruneOnce() const {
    if (pruned_) return;
    pruned_ = true;
    struct Entry {
        fs::file_time_type used;
        std::uintmax_t bytes;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        std::error_code e;
        const auto used = fs::last_write_time(p, e);
        if (e) continue;
        // A temporary an hour old belongs to a copy of the game that stopped while writing it.
        if (isOwnTemporary(name)) {
            if (now - used > std::chrono::hours(1)) fs::remove(p, e);
            continue;
        }
        if (p.extension() != ".raster") continue;
        const std::uintmax_t bytes = fs::file_size(p, e);
        if (e) continue;
        entries.push_back(Entry{used, bytes, p});
        total += bytes;
    }
    if (total <= budget_) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    const std::uintmax_t keep = budget_ / 4 * 3;
    for (const Entry& e : entries) {
        if (total <= keep) break;
        std::error_code removed;
        if (fs::remove(e.path, removed)) total -= e.bytes;
    }
}

void RasterCache::store(const std::string& path, int width, int height, int variant,
                        const std::uint32_t* texels, int w, int h, int pitchBytes) const {
    if (!enabled()) return;
    std::string k = key(path, width, height, variant);
    if (k.empty()) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    pruneOnce();
    std::string file = fileFor(k);
    // Written aside and renamed, so a second running copy never reads half an entry.
    std::string temp = file + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        fs::remove(temp, ec);
        return;
    }
    Header head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.keyBytes = static_cast<std::uint32_t>(k.size());
    head.w = w;
    head.h = h;
    bool ok = std::fwrite(&head, sizeof head, 1, f) == 1 &&
              std::fwrite(k.data(), 1, k.size(), f) == k.size();
    Checksum sum;
    sum.add(&head.w, sizeof head.w);
    sum.add(&head.h, sizeof head.h);
    for (int y = 0; ok && y < h; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(texels) +
                          static_cast<std::ptrdiff_t>(y) * pitchBytes;
        ok = std::fwrite(row, sizeof(std::uint32_t), static_cast<size_t>(w), f) ==
             static_cast<size_t>(w);
        sum.add(row, sizeof(std::uint32_t) * static_cast<size_t>(w));
    }
    ok = ok && std::fwrite(&sum.h, sizeof sum.h, 1, f) == 1;
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(temp, file, ec);
    if (!ok || ec) fs::remove(temp, ec);
}

}  // namespace platform
