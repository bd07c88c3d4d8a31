#pragma once
// A frame's drawing kept as a list, so that a frame that would show the same as the one on screen
// is neither drawn nor presented: a still screen then costs its logic only, not its pixels. Over
// a backend that keeps its last frame, a frame that changed in places is drawn again only there:
// the commands that differ from the last frame's give the regions, and each region is cleared and
// drawn again, clipped to it, with every command that touches it, in order.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/render_backend.h"

namespace platform {

class DrawList : public RenderBackend {
public:
    // Measures and sizes through target, which must outlive the list.
    explicit DrawList(RenderBackend& target) : target_(target) {}

    // Recording: what the runtime draws lands here instead of in the target.
    Vec2 measure(const std::string& text, float fontSize, bool bold) override {
        return target_.measure(text, fontSize, bold);
    }
    Vec2 pixelSize() const override { return target_.pixelSize(); }
    void beginFrame(Color clear) override;
    void drawSprite(const std::string& sprite, const Quad& quad, Color tint) override;
    void drawFill(const Quad& quad, Color color) override;
    void drawText(const TextRun& run, const Quad& box, Color tint) override;
    void pushClip(Rect pixels) override;
    void popClip() override;
    void present() override {}
    bool saveScreenshot(const std::string& pngPath, std::string* error) override {
        return target_.saveScreenshot(pngPath, error);
    }

    // The frame just recorded is drawn into the target when it differs from the last one drawn,
    // when the target's looks changed since then (rasters swapped in for stand-ins), or when
    // force is set (a screenshot is due). True when drawn; the caller then presents it.
    bool drawIfChanged(bool force);
    // The window's pixels are no longer the last frame's (exposed, resized): the next frame draws
    // whole.
    void invalidate() { drawnValid_ = false; }
    // Off: every frame drawn is drawn whole, as over a backend that keeps no frame.
    void setRedrawInPart(bool on) { redrawInPart_ = on; }
    long framesDrawn() const { return framesDrawn_; }
    // Of the frames drawn, those drawn again only in regions, and the regions of the last one
    // (window pixels, whole numbers; empty when it was drawn whole).
    long framesDrawnInPart() const { return framesInPart_; }
    const std::vector<Rect>& lastRegions() const { return regions_; }
    // The sprites of the frame recorded last, valid until the next is recorded.
    void recordedSprites(std::vector<SpriteDraw>& out) const;

private:
    enum class Kind { Sprite, Fill, Text, PushClip, PopClip };
    struct Command {
        Kind kind = Kind::Fill;
        Quad quad{};
        Color color{};
        std::string name;  // sprite path or text
        float fontSize = 0;
        bool bold = false;
        TextAlign align = TextAlign::MiddleCenter;
        // The pixels the command may touch, before clipping; worked out when first compared.
        Rect extent{};
        bool measured = false;
        bool operator==(const Command& o) const;
    };
    Command& next(Kind kind);
    void replay();
    void collectSprites(int frame, std::vector<SpriteDraw>& out) const;
    Rect extentOf(const Command& c);
    // The regions to draw again, into regions_; false when the frame is to be drawn whole.
    bool findRegions();
    void addRegion(Rect r);
    // present: the frame is drawn and presented even with no region to draw again.
    void replayRegions(bool present);
    void replayOne(const Command& c);

    RenderBackend& target_;
    // The frame being recorded and the one last drawn; commands are reused in place, so a steady
    // frame allocates nothing once its texts have had their longest length.
    std::vector<Command> frames_[2];
    std::size_t sizes_[2] = {0, 0};
    Color clears_[2]{};
    int recording_ = 0;
    bool drawnValid_ = false;
    long framesDrawn_ = 0;
    TextRun run_;  // scratch for replaying a text, reused so replaying allocates nothing
    std::vector<SpriteDraw> sprites_;  // scratch: the sprites of the frame being replayed
    bool redrawInPart_ = true;
    long lookChanges_ = 0;  // the backend's count when the last frame was drawn
    long looksDrawn_ = 0;   // and once it was drawn: a change after it is a reason to draw
    long framesInPart_ = 0;
    std::vector<Rect> regions_;
    // Scratch for a frame drawn in part: each command's clipped pixels, and whether its clip held
    // any pixel at all.
    std::vector<Rect> clipped_;
    std::vector<char> clipOpen_;
    std::vector<char> changed_;
    std::vector<Rect> clips_;
    std::vector<char> openStack_;  // whether each clip of clips_ holds any pixel
    std::vector<std::pair<std::size_t, Rect>> pieces_;  // a changed command's pixels, old or new
    std::vector<Rect> cover_;                           // an unchanged command's opaque pixels
};

}  // namespace platform
