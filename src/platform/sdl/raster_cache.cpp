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
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log.h"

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

constexpr char kIndexHeader[] = "echoband shipped rasters 1";
constexpr std::uintmax_t kMostIndexBytes = std::uintmax_t{1} << 20;

// A raster's side as the index and the keys write it: a whole number from 1 to 65536.
bool parseSide(const std::string& s, int* out) {
    if (s.empty() || s.size() > 5) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65536) return false;
    *out = v;
    return true;
}

bool parseSize(const std::string& s, int* w, int* h) {
    const size_t x = s.find('x');
    return x != std::string::npos && parseSide(s.substr(0, x), w) && parseSide(s.substr(x + 1), h);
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

namespace platform {

bool RasterCache::writeIndex(std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write the index of " + dir_ + ": " + why;
        return false;
    };
    if (!enabled() || artRoot_.empty()) return fail("not a folder of shipped rasters");
    // Each entry names its raster in its key: "shipped|<art>|<bytes>|<hash>|<w>x<h>|<variant>".
    std::vector<std::string> lines;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".raster") continue;
        std::ifstream in(it->path(), std::ios::binary);
        Header head{};
        if (!in.read(reinterpret_cast<char*>(&head), sizeof head) ||
            std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.keyBytes > 4096)
            continue;
        std::string k(head.keyBytes, '\0');
        if (!in.read(k.data(), static_cast<std::streamsize>(k.size())) ||
            k.compare(0, 8, "shipped|") != 0)
            continue;
        // The art's path may hold a '|' of its own, so the fields are taken from the end.
        size_t cut[4];
        size_t at = k.size();
        bool ok = true;
        for (size_t& c : cut) {
            c = at == 0 ? std::string::npos : k.rfind('|', at - 1);
            ok = ok && c != std::string::npos && c >= 8;
            if (!ok) break;
            at = c;
        }
        int w = 0, h = 0;
        if (!ok || cut[3] <= 8 || !parseSize(k.substr(cut[1] + 1, cut[0] - cut[1] - 1), &w, &h))
            continue;
        const std::string variant = k.substr(cut[0] + 1);
        const std::string art = k.substr(8, cut[3] - 8);
        if (variant.empty() || variant.find_first_not_of("0123456789") != std::string::npos ||
            art.find('\n') != std::string::npos)
            continue;
        lines.push_back(std::to_string(w) + "x" + std::to_string(h) + " " + variant + " " + art);
    }
    if (ec) return fail(ec.message());
    std::sort(lines.begin(), lines.end());
    const std::string file = dir_ + "/" + kIndexName;
    std::string temp = file + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno));
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        fs::remove(temp, ec);
        return fail(std::strerror(errno));
    }
    bool ok = std::fprintf(f, "%s\n", kIndexHeader) > 0;
    for (const std::string& line : lines) ok = ok && std::fprintf(f, "%s\n", line.c_str()) > 0;
    ok = std::fclose(f) == 0 && ok;
    if (ok) fs::rename(temp, file, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return fail("writing failed");
    }
    return true;
}

void RasterCache::readIndex() const {
    indexRead_ = true;
    if (!enabled() || artRoot_.empty()) return;
    const std::string file = dir_ + "/" + kIndexName;
    // Like an entry: non-blocking, a regular file, bounded, so a pipe or a huge file in its
    // place cannot hang or swell the start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;  // a folder without an index: rasters at other sizes are made first
    struct stat st {};
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMostIndexBytes || !(f = ::fdopen(fd, "rb"))) {
        ::close(fd);
        log("the shipped rasters' index " + file +
            " is not a readable file; art at other sizes is made before it is drawn");
        return;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const bool read = std::fread(text.data(), 1, text.size(), f) == text.size();
    std::fclose(f);
    std::istringstream lines(text);
    std::string line;
    int number = 1;
    std::string wrong;
    if (!read)
        wrong = "cannot be read";
    else if (!std::getline(lines, line) || line != kIndexHeader)
        wrong = "line 1 is not its header";
    for (; wrong.empty() && std::getline(lines, line);) {
        ++number;
        // "<w>x<h> <variant> <art path>"
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        int w = 0, h = 0;
        const std::string variant = b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
        if (b == std::string::npos || b + 1 >= line.size() ||
            !parseSize(line.substr(0, a), &w, &h) || variant.empty() || variant.size() > 4 ||
            variant.find_first_not_of("0123456789") != std::string::npos) {
            wrong = "line " + std::to_string(number) + " is damaged";
            break;
        }
        index_[line.substr(b + 1)].push_back(Stored{w, h, std::stoi(variant)});
    }
    if (!wrong.empty()) {
        // Half an index could name rasters that are not there; none is trusted.
        index_.clear();
        log("the shipped rasters' index " + file + " " + wrong +
            "; art at other sizes is made before it is drawn");
    }
}

bool RasterCache::nearest(const std::string& path, int width, int height, int variant, int* w,
                          int* h) const {
    if (!indexRead_) readIndex();
    if (index_.empty()) return false;
    const fs::path rel = fs::path(path).lexically_normal().lexically_relative(artRoot_);
    if (rel.empty() || *rel.begin() == "..") return false;
    const auto found = index_.find(rel.generic_string());
    if (found == index_.end()) return false;
    const Stored* best = nullptr;
    bool bestCovers = false;
    auto area = [](const Stored& s) { return static_cast<long long>(s.w) * s.h; };
    for (const Stored& s : found->second) {
        if (s.variant != variant || (s.w == width && s.h == height)) continue;
        const bool covers = s.w >= width && s.h >= height;
        const bool better =
            !best || (covers && !bestCovers) ||
            (covers == bestCovers && (covers ? area(s) < area(*best) : area(s) > area(*best)));
        if (better) {
            best = &s;
            bestCovers = covers;
        }
    }
    // The entry must be there for the art as it is now: edited art has none.
    if (!best || !holds(path, best->w, best->h, variant)) return false;
    *w = best->w;
    *h = best->h;
    return true;
}

}  // namespace platform
