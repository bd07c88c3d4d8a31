#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Beyond a quad's own corners a backend may touch: a fill's soft edge reaches half a pixel out and
// a sprite's transparent border one texel, which an SVG raster, made at least as large as it is
// drawn, keeps within a pixel.
constexpr float kEdge = 2.f;
// Regions whose bounding box costs no more than this many extra pixels are drawn as one, so the
// lights along an edge make one strip rather than a region each.
constexpr float kMergeSlack = 64.f * 64.f;
constexpr std::size_t kMaxRegions = 12;
// Past this share of the screen, drawing the whole frame costs no more than the regions.
constexpr float kWholeShare = 0.6f;
// Changed pieces adding up to this many screens (their old and new places count apart) are not
// worth merging into regions.
constexpr float kGiveUpShare = 3.f;
const Rect kEverywhere{-1e9f, -1e9f, 2e9f, 2e9f};

float area(const Rect& r) {
    return r.w * r.h;
}
Rect unite(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// The box of points, or everywhere when one of them is not a number.
Rect boxOf(const Vec2* p, int n, float margin) {
    float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return kEverywhere;
        x0 = std::min(x0, p[i].x);
        y0 = std::min(y0, p[i].y);
        x1 = std::max(x1, p[i].x);
        y1 = std::max(y1, p[i].y);
    }
    return {x0 - margin, y0 - margin, x1 - x0 + 2 * margin, y1 - y0 + 2 * margin};
}
// What of r is left once cover is taken away, as one box: cut only where cover spans r across.
Rect uncovered(Rect r, const Rect& cover) {
    const float cx1 = cover.x + cover.w, cy1 = cover.y + cover.h;
    const bool acrossX = cover.x <= r.x && cx1 >= r.x + r.w;
    const bool acrossY = cover.y <= r.y && cy1 >= r.y + r.h;
    if (acrossX && acrossY) return {};
    if (acrossX) {
        const float y0 = cover.y <= r.y && cy1 > r.y ? cy1 : r.y;
        const float y1 = cover.y < r.y + r.h && cy1 >= r.y + r.h ? cover.y : r.y + r.h;
        return {r.x, y0, r.w, std::max(0.f, y1 - y0)};
    }
    if (acrossY) {
        const float x0 = cover.x <= r.x && cx1 > r.x ? cx1 : r.x;
        const float x1 = cover.x < r.x + r.w && cx1 >= r.x + r.w ? cover.x : r.x + r.w;
        return {x0, r.y, std::max(0.f, x1 - x0), r.h};
    }
    return r;
}
bool isSvg(const std::string& path) {
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    return tail[0] == '.' && (tail[1] | 32) == 's' && (tail[2] | 32) == 'v' &&
           (tail[3] | 32) == 'g';
}
// A clip as the backends take it: not a number holds nothing, sides are never negative.
Rect saneClip(Rect r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h))
        return {0, 0, 0, 0};
    r.w = std::max(r.w, 0.f);
    r.h = std::max(r.h, 0.f);
    return r;
}
// Whether a clip keeps any pixel once its edges are rounded, as the backends round them.
bool clipHoldsPixels(const Rect& r) {
    return std::lround(r.x + r.w) > std::lround(r.x) && std::lround(r.y + r.h) > std::lround(r.y);
}

bool sameColor(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool sameQuad(const Quad& a, const Quad& b) {
    for (int i = 0; i < 4; ++i)
        if (a.corner[i].x != b.corner[i].x || a.corner[i].y != b.corner[i].y) return false;
    return true;
}

}  // namespace

bool DrawList::Command::operator==(const Command& o) const {
    return kind == o.kind && sameQuad(quad, o.quad) && sameColor(color, o.color) &&
           fontSize == o.fontSize && bold == o.bold && align == o.align && name == o.name;
}

void DrawList::beginFrame(Color clear) {
    sizes_[recording_] = 0;
    clears_[recording_] = clear;
}

DrawList::Command& DrawList::next(Kind kind) {
    std::vector<Command>& frame = frames_[recording_];
    std::size_t& size = sizes_[recording_];
    if (size == frame.size()) frame.emplace_back();
    Command& c = frame[size++];
    c.kind = kind;
    c.measured = false;
    return c;
}

void DrawList::drawSprite(const std::string& sprite, const Quad& quad, Color tint) {
    Command& c = next(Kind::Sprite);
    c.quad = quad;
    c.color = tint;
    c.name = sprite;
    c.fontSize = 0;
    c.bold = false;
    c.align = TextAlign::MiddleCenter;
}

void DrawList::drawFill(const Quad& quad, Color color) {
    Command& c = next(Kind::Fill);
    c.quad = quad;
    c.color = color;
    c.name.clear();
    c.fontSize = 0;
    c.bold = false;
    c.align = TextAlign::MiddleCenter;
}

void DrawList::drawText(const TextRun& run, const Quad& box, Color tint) {
    Command& c = next(Kind::Text);
    c.quad = box;
    c.color = tint;
    c.name = run.text;
    c.fontSize = run.fontSize;
    c.bold = run.bold;
    c.align = run.align;
}

void DrawList::pushClip(Rect pixels) {
    Command& c = next(Kind::PushClip);
    c.quad = Quad{{{pixels.x, pixels.y}, {pixels.w, pixels.h}, {0, 0}, {0, 0}}};
    c.color = {};
    c.name.clear();
    c.fontSize = 0;
    c.bold = false;
    c.align = TextAlign::MiddleCenter;
}

void DrawList::popClip() {
    Command& c = next(Kind::PopClip);
    c.quad = {};
    c.color = {};
    c.name.clear();
    c.fontSize = 0;
    c.bold = false;
    c.align = TextAlign::MiddleCenter;
}

bool DrawList::drawIfChanged(bool force) {
    target_.swapInFinishedRasters();
    const int shown = 1 - recording_;
    bool same = drawnValid_ && sizes_[0] == sizes_[1] && sameColor(clears_[0], clears_[1]);
    for (std::size_t i = 0; same && i < sizes_[recording_]; ++i)
        same = frames_[recording_][i] == frames_[shown][i];
    // Looks that changed while the last frame was drawn are that frame's own (the next changed
    // one is drawn whole); those changed since, the screen does not show yet.
    if (same && !force && target_.lookChanges() == looksDrawn_) return false;
    regions_.clear();
    // A frame in which the backend moved a sprite to other rasters left its earlier draws of it
    // as they were: the next one is drawn whole, as it would have been.
    const bool looksKept = target_.lookChanges() == lookChanges_;
    const bool inPart =
        redrawInPart_ && drawnValid_ && looksKept && target_.keepsFrame() && findRegions();
    const long looksBefore = target_.lookChanges();
    if (inPart && regions_.empty() && !force) {
        // What changed shows nowhere (off the screen, under an empty clip): nothing to draw, but
        // the frame becomes the one on screen.
        replayRegions(false);
        lookChanges_ = looksBefore;
        looksDrawn_ = target_.lookChanges();
        recording_ = shown;
        return false;
    }
    if (inPart) {
        replayRegions(true);
        ++framesInPart_;
    } else {
        regions_.clear();
        replay();
    }
    lookChanges_ = looksBefore;
    looksDrawn_ = target_.lookChanges();
    drawnValid_ = true;
    ++framesDrawn_;
    // The frame drawn becomes the one to compare against; the next is recorded over the older.
    recording_ = shown;
    return true;
}

Rect DrawList::extentOf(const Command& c) {
    switch (c.kind) {
        case Kind::Fill:
            return boxOf(c.quad.corner, 4, kEdge);
        case Kind::Sprite:
            // A bitmap's border texel may be stretched over many pixels; only SVGs are bounded.
            return isSvg(c.name) ? boxOf(c.quad.corner, 4, kEdge) : kEverywhere;
        case Kind::Text: {
            // Where the backends set the lines: the block of the measured size placed in the box
            // by the alignment, which a long line may overhang; glyphs may reach a little past
            // their advance.
            const Vec2 origin = c.quad.corner[0];
            const Vec2 e = c.quad.corner[1] - origin, g = c.quad.corner[3] - origin;
            const float boxW = std::sqrt(e.x * e.x + e.y * e.y);
            const float boxH = std::sqrt(g.x * g.x + g.y * g.y);
            const Vec2 ex = boxW > 1e-4f ? e * (1.f / boxW) : Vec2{1, 0};
            const Vec2 ey = boxH > 1e-4f ? g * (1.f / boxH) : Vec2{-ex.y, ex.x};
            const Vec2 size = target_.measure(c.name, c.fontSize, c.bold);
            const int column = static_cast<int>(c.align) % 3;
            const int row = static_cast<int>(c.align) / 3;
            const float left = column == 0   ? 0.f
                               : column == 1 ? (boxW - size.x) * 0.5f
                                             : boxW - size.x;
            const float top = row == 0 ? 0.f : row == 1 ? (boxH - size.y) * 0.5f : boxH - size.y;
            const float m = kEdge + 0.25f * std::fabs(c.fontSize);
            const float x0 = std::min(0.f, left) - m, x1 = std::max(boxW, left + size.x) + m;
            const float y0 = std::min(0.f, top) - m, y1 = std::max(boxH, top + size.y) + m;
            const Vec2 corner[4] = {origin + ex * x0 + ey * y0, origin + ex * x1 + ey * y0,
                                    origin + ex * x1 + ey * y1, origin + ex * x0 + ey * y1};
            return boxOf(corner, 4, 0);
        }
        case Kind::PushClip:
        case Kind::PopClip:
            break;
    }
    return {};
}

void DrawList::addRegion(Rect r) {
    if (!(r.w > 0) || !(r.h > 0)) return;
    // Out to whole pixels, with one more for the rounding of clip edges.
    const float x0 = std::floor(r.x) - 1, y0 = std::floor(r.y) - 1;
    r = {x0, y0, std::ceil(r.x + r.w) + 1 - x0, std::ceil(r.y + r.h) + 1 - y0};
    for (std::size_t k = 0; k < regions_.size();) {
        const Rect both = unite(regions_[k], r);
        if (area(both) <= area(regions_[k]) + area(r) + kMergeSlack) {
            r = both;
            regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(k));
            k = 0;  // the larger region may now reach one passed over
        } else {
            ++k;
        }
    }
    regions_.push_back(r);
}

bool DrawList::findRegions() {
    const int shown = 1 - recording_;
    if (!sameColor(clears_[0], clears_[1])) return false;
    std::vector<Command>& now = frames_[recording_];
    std::vector<Command>& was = frames_[shown];
    const std::size_t n = sizes_[recording_], m = sizes_[shown];
    const Vec2 size = target_.pixelSize();
    const Rect screen{0, 0, size.x, size.y};
    // Clips must match command for command: a clip that moved changes what all within it show.
    for (std::size_t i = 0; i < std::max(n, m); ++i) {
        const bool clipNow =
            i < n && (now[i].kind == Kind::PushClip || now[i].kind == Kind::PopClip);
        const bool clipWas =
            i < m && (was[i].kind == Kind::PushClip || was[i].kind == Kind::PopClip);
        if ((clipNow || clipWas) && !(i < n && i < m && now[i] == was[i])) return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Command& c = now[i];
        if (c.kind == Kind::PushClip || c.kind == Kind::PopClip || c.measured) continue;
        if (i < m && was[i].measured && c == was[i]) {
            c.extent = was[i].extent;
        } else {
            c.extent = extentOf(c);
        }
        c.measured = true;
    }
    for (std::size_t i = 0; i < m; ++i) {
        Command& c = was[i];
        if (c.kind == Kind::PushClip || c.kind == Kind::PopClip || c.measured) continue;
        c.extent = extentOf(c);
        c.measured = true;
    }
    // Each command's pixels within its clips and the screen, walked over both frames at once
    // (their clips are the same); the changed ones' old and new pixels are the regions.
    clipped_.assign(n, Rect{});
    clipOpen_.assign(n, 0);
    changed_.assign(n, 0);
    clips_.assign(1, screen);
    pieces_.clear();
    bool open = true;  // the clip holds pixels; the screen's own edge does not count
    openStack_.assign(1, 1);
    float changedArea = 0;
    for (std::size_t i = 0; i < std::max(n, m); ++i) {
        const Command& c = i < n ? now[i] : was[i];
        if (c.kind == Kind::PushClip) {
            const Rect r = saneClip(
                {c.quad.corner[0].x, c.quad.corner[0].y, c.quad.corner[1].x, c.quad.corner[1].y});
            const bool nested = clips_.size() > 1;
            const Rect kept = nested ? r.intersect(clips_.back()) : r;
            openStack_.push_back(clipHoldsPixels(kept) ? 1 : 0);
            clips_.push_back(kept);
            open = openStack_.back() != 0;
            continue;
        }
        if (c.kind == Kind::PopClip) {
            if (clips_.size() > 1) {
                clips_.pop_back();
                openStack_.pop_back();
            }
            open = clips_.size() == 1 || openStack_.back() != 0;
            continue;
        }
        const Rect within = clips_.back().intersect(screen);
        if (i < n) {
            clipped_[i] = open ? now[i].extent.intersect(within) : Rect{};
            clipOpen_[i] = open ? 1 : 0;
        }
        const bool differs = i >= n || i >= m || !(now[i] == was[i]);
        if (!differs) continue;
        if (i < n) {
            changed_[i] = 1;
            // Drawn in part, this sprite would change how its unchanged draws elsewhere look.
            if (now[i].kind == Kind::Sprite && clipOpen_[i] &&
                !target_.keepsLook(now[i].name, now[i].quad))
                return false;
        }
        const Rect shows[2] = {i < n ? clipped_[i] : Rect{},
                               i < m && open ? was[i].extent.intersect(within) : Rect{}};
        for (const Rect& r : shows) {
            if (!(r.w > 0) || !(r.h > 0)) continue;
            changedArea += area(r);
            // A frame that changes all over is drawn whole without merging all its pieces.
            if (changedArea > kGiveUpShare * area(screen)) return false;
            pieces_.push_back({i, r});
        }
    }
    // What changed under opaque drawing that did not change shows nowhere (the menu's breathing
    // tiles under the picker's card). With the frames' commands in step, an unchanged opaque
    // command after a changed one hides it in both frames.
    if (n == m && !pieces_.empty()) {
        const std::size_t first = pieces_.front().first;
        cover_.assign(n, Rect{});
        bool any = false;
        for (std::size_t j = first + 1; j < n; ++j) {
            const Command& c = now[j];
            if (changed_[j] || !(clipped_[j].w > 0) || !(c.color.a >= 1)) continue;
            Rect o{};
            if (c.kind == Kind::Fill) {
                const Vec2* q = c.quad.corner;
                if (q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x)
                    o = boxOf(q, 4, -1.f);
            } else if (c.kind == Kind::Sprite) {
                o = target_.opaqueInside(c.name, c.quad);
            }
            if (!(o.w > 0) || !(o.h > 0)) continue;
            // Within the command's clips: clipped_ is its extent cut by them, which holds o.
            cover_[j] = o.intersect(clipped_[j]);
            any = any || cover_[j].w > 0;
        }
        for (auto& [i, r] : pieces_) {
            for (std::size_t j = i + 1; any && j < n && r.w > 0 && r.h > 0; ++j)
                if (cover_[j].w > 0) r = uncovered(r, cover_[j]);
        }
    }
    for (const auto& [i, r] : pieces_) addRegion(r);
    // Regions merged to their bounding boxes may have grown past the screen or into each other.
    if (regions_.size() > kMaxRegions) {
        Rect all = regions_[0];
        for (const Rect& r : regions_) all = unite(all, r);
        regions_.assign(1, all);
    }
    float total = 0;
    for (Rect& r : regions_) {
        r = r.intersect(screen);
        total += area(r);
    }
    regions_.erase(std::remove_if(regions_.begin(), regions_.end(),
                                  [](const Rect& r) { return !(r.w > 0) || !(r.h > 0); }),
                   regions_.end());
    return total <= kWholeShare * area(screen);
}

void DrawList::replayRegions(bool present) {
    const std::vector<Command>& frame = frames_[recording_];
    const std::size_t n = sizes_[recording_];
    sprites_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (frame[i].kind != Kind::Sprite) continue;
        bool touches = false;
        for (const Rect& r : regions_) touches = touches || overlaps(clipped_[i], r);
        if (touches) {
            sprites_.push_back({&frame[i].name, frame[i].quad});
        } else if (changed_[i] && clipOpen_[i]) {
            // Drawn whole, it would have been drawn (off the screen); its size still counts.
            target_.noteSprite(frame[i].name, frame[i].quad, frame[i].color);
        }
    }
    if (!present) return;
    target_.prepareSprites(sprites_);
    target_.beginKeptFrame();
    for (const Rect& region : regions_) {
        target_.redrawRegion(region, clears_[recording_]);
        for (std::size_t i = 0; i < n; ++i) {
            const Command& c = frame[i];
            if (c.kind != Kind::PushClip && c.kind != Kind::PopClip &&
                !overlaps(clipped_[i], region))
                continue;
            replayOne(c);
        }
    }
}

void DrawList::collectSprites(int frame, std::vector<SpriteDraw>& out) const {
    out.clear();
    for (std::size_t i = 0; i < sizes_[frame]; ++i)
        if (frames_[frame][i].kind == Kind::Sprite)
            out.push_back({&frames_[frame][i].name, frames_[frame][i].quad});
}

void DrawList::recordedSprites(std::vector<SpriteDraw>& out) const {
    collectSprites(recording_, out);
}

void DrawList::replayOne(const Command& c) {
    switch (c.kind) {
        case Kind::Sprite:
            target_.drawSprite(c.name, c.quad, c.color);
            break;
        case Kind::Fill:
            target_.drawFill(c.quad, c.color);
            break;
        case Kind::Text:
            run_.text = c.name;
            run_.fontSize = c.fontSize;
            run_.bold = c.bold;
            run_.align = c.align;
            target_.drawText(run_, c.quad, c.color);
            break;
        case Kind::PushClip:
            target_.pushClip(
                {c.quad.corner[0].x, c.quad.corner[0].y, c.quad.corner[1].x, c.quad.corner[1].y});
            break;
        case Kind::PopClip:
            target_.popClip();
            break;
    }
}

void DrawList::replay() {
    const std::vector<Command>& frame = frames_[recording_];
    collectSprites(recording_, sprites_);
    target_.prepareSprites(sprites_);
    target_.beginFrame(clears_[recording_]);
    for (std::size_t i = 0; i < sizes_[recording_]; ++i) replayOne(frame[i]);
}

}  // namespace platform
