// The approximate text metrics and the backend that draws nothing, for runs without a renderer.
#include <algorithm>
#include <cstddef>

#include "engine/ui/render_backend.h"

namespace platform {

Vec2 ApproximateTextMeasurer::measure(const std::string& text, float fontSize, bool /*bold*/) {
    // Glyphs are counted as code points, so a UTF-8 letter of several bytes counts once.
    std::size_t widest = 0, glyphs = 0, lines = 1;
    for (char ch : text) {
        if (ch == '\n') {
            widest = std::max(widest, glyphs);
            glyphs = 0;
            ++lines;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++glyphs;
        }
    }
    widest = std::max(widest, glyphs);
    float size = std::max(fontSize, 0.f);
    return {0.55f * size * static_cast<float>(widest), 1.2f * size * static_cast<float>(lines)};
}

namespace {

class NullRenderBackend : public RenderBackend {
public:
    explicit NullRenderBackend(Vec2 pixelSize) : pixelSize_(pixelSize) {}

    Vec2 measure(const std::string& text, float fontSize, bool bold) override {
        return metrics_.measure(text, fontSize, bold);
    }
    Vec2 pixelSize() const override { return pixelSize_; }
    void beginFrame(Color) override {}
    void drawSprite(const std::string&, const Quad&, Color) override {}
    void drawFill(const Quad&, Color) override {}
    void drawText(const TextRun&, const Quad&, Color) override {}
    void pushClip(Rect) override {}
    void popClip() override {}
    void present() override {}
    // There are no pixels, so writing an empty or blank image would pass off nothing as a frame.
    bool saveScreenshot(const std::string& pngPath, std::string* error) override {
        if (error) {
            *error = "cannot save screenshot " + pngPath + ": the null renderer draws no pixels";
        }
        return false;
    }

private:
    Vec2 pixelSize_;
    ApproximateTextMeasurer metrics_;
};

}  // namespace

std::unique_ptr<RenderBackend> makeNullRenderBackend(Vec2 pixelSize) {
    return std::make_unique<NullRenderBackend>(pixelSize);
}

}  // namespace platform
