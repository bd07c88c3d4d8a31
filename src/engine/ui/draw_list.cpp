#include "engine/ui/draw_list.h"

namespace platform {

namespace {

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
    const int shown = 1 - recording_;
    bool same = drawnValid_ && sizes_[0] == sizes_[1] && sameColor(clears_[0], clears_[1]);
    for (std::size_t i = 0; same && i < sizes_[recording_]; ++i)
        same = frames_[recording_][i] == frames_[shown][i];
    if (same && !force) return false;
    replay();
    drawnValid_ = true;
    ++framesDrawn_;
    // The frame drawn becomes the one to compare against; the next is recorded over the older.
    recording_ = shown;
    return true;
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

void DrawList::replay() {
    const std::vector<Command>& frame = frames_[recording_];
    collectSprites(recording_, sprites_);
    target_.prepareSprites(sprites_);
    target_.beginFrame(clears_[recording_]);
    for (std::size_t i = 0; i < sizes_[recording_]; ++i) {
        const Command& c = frame[i];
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
                target_.pushClip({c.quad.corner[0].x, c.quad.corner[0].y, c.quad.corner[1].x,
                                  c.quad.corner[1].y});
                break;
            case Kind::PopClip:
                target_.popClip();
                break;
        }
    }
}

}  // namespace platform
