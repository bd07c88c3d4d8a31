#pragma once
// What the engine needs of a drawing backend: textured, tinted, transformed quads, text, and a clip
// rectangle. Coordinates here are window pixels with the origin at the top left and y downward.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace platform {

// Texts align in their box the way layout groups align their children.
using TextAlign = Alignment;

struct TextRun {
    std::string text;     // UTF-8; '\n' starts a new line
    float fontSize = 32;  // in pixels, already scaled to the window
    bool bold = false;
    TextAlign align = TextAlign::MiddleCenter;
};

// Corners of a quad in pixels: top-left, top-right, bottom-right, bottom-left of the unrotated box.
struct Quad {
    Vec2 corner[4];
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Size in pixels of text set at fontSize pixels (width of the widest line, height of all
    // lines).
    virtual Vec2 measure(const std::string& text, float fontSize, bool bold) = 0;
};

// Rough metrics for headless runs without a font: 0.55 em per glyph, 1.2 em per line.
class ApproximateTextMeasurer : public TextMeasurer {
public:
    Vec2 measure(const std::string& text, float fontSize, bool bold) override;
};

// A sprite a frame is about to draw, as given to RenderBackend::prepareSprites.
struct SpriteDraw {
    const std::string* sprite;
    Quad quad;
};

class RenderBackend : public TextMeasurer {
public:
    // Size of the drawable in pixels.
    virtual Vec2 pixelSize() const = 0;
    virtual void beginFrame(Color clear) = 0;
    // sprite: path of an SVG or PNG file. The backend rasterises SVGs near the quad's pixel size.
    virtual void drawSprite(const std::string& sprite, const Quad& quad, Color tint) = 0;
    // A plain filled quad (for images without a sprite).
    virtual void drawFill(const Quad& quad, Color color) = 0;
    // Text laid out inside the quad's box according to run.align.
    virtual void drawText(const TextRun& run, const Quad& box, Color tint) = 0;
    // Clip rectangles (pixels; x, y is the top-left corner) nest: each push intersects with the
    // one before.
    virtual void pushClip(Rect pixels) = 0;
    virtual void popClip() = 0;
    virtual void present() = 0;
    // The sprites of the frame about to be drawn, before it is: a backend may make the rasters it
    // lacks all together (on several threads) rather than one at a time as each is drawn.
    virtual void prepareSprites(const std::vector<SpriteDraw>& /*sprites*/) {}
    virtual bool saveScreenshot(const std::string& pngPath, std::string* error) = 0;
    // A backend may draw a raster it lacks with a stand-in (the same art made at another size)
    // and make the exact one after the frame is presented, off the main thread. Before a frame is
    // drawn, those finished come in (swapInFinishedRasters), each counted as a look change, so
    // that the frame is drawn whole with them. finishPendingRasters makes all that are pending
    // now and brings them in, and until the next present no stand-in is drawn: a frame that is
    // saved as a screenshot shows the final art.
    virtual void swapInFinishedRasters() {}
    virtual void finishPendingRasters() {}

    // Drawing a frame again in part. A backend that keeps the last frame it presented (keepsFrame)
    // can start a frame over it (beginKeptFrame) and draw again only some regions of it: each
    // redrawRegion clears its region to the clear colour and holds every draw after it, clips
    // included, inside that region, until the next one or the present.
    virtual bool keepsFrame() const { return false; }
    virtual void beginKeptFrame() {}
    virtual void redrawRegion(Rect /*pixels*/, Color /*clear*/) {}
    // A changed sprite that a kept frame leaves undrawn (it lies outside every region redrawn): a
    // backend whose raster sizes follow the sizes a sprite was drawn at counts it as drawn, so
    // that later frames pick the rasters a whole redraw would have.
    virtual void noteSprite(const std::string& /*sprite*/, const Quad& /*quad*/, Color /*tint*/) {}
    // Whether drawing the sprite at quad now leaves how its other draws look as it was (a backend
    // may move all of a sprite's draws to other rasters once it is seen at a second size), and a
    // count of such moves so far: a frame that made one is followed by a whole one.
    virtual bool keepsLook(const std::string& /*sprite*/, const Quad& /*quad*/) const {
        return true;
    }
    virtual long lookChanges() const { return 0; }
    // Pixels that the sprite, drawn at quad untinted in alpha, covers with full opacity (a box
    // within its art), so that what lies under them cannot show; empty when not known.
    virtual Rect opaqueInside(const std::string& /*sprite*/, const Quad& /*quad*/) { return {}; }
};

// Draws nothing; reports a fixed size. For tests and tools that need no pixels.
std::unique_ptr<RenderBackend> makeNullRenderBackend(Vec2 pixelSize);

}  // namespace platform
