/*
 * Walks the scene tree and turns it into calls on a RenderBackend, an object's own components
 * before its children, so that children and later siblings paint on top. Opacity goes down by
 * value and multiplies on the way. Zoom and offset sit in one DrawState shared by the whole walk,
 * so each object puts back the values it found before returning. The frame is cleared to the
 * background of the first live, active root with a Canvas, or to a fixed colour without one.
 */
#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/ui/ui.h"

namespace platform {

namespace {

struct DrawState {
    RenderBackend& backend;
    float screenH;
    // A zoom of a hovered button's subtree: pixel = world pixel x zoom + offset.
    float zoom = 1;
    Vec2 offset{0, 0};
};

Vec2 toPixel(Vec2 world, const DrawState& st) {
    // World y runs upward and pixel y downward, so y is flipped before the zoom. With height 100,
    // zoom 2 and offset (-50, -50), world (50, 70) gives pixel (50, 10).
    return Vec2{world.x * st.zoom + st.offset.x, (st.screenH - world.y) * st.zoom + st.offset.y};
}

Quad toPixels(const SceneObject& o, const DrawState& st) {
    Vec2 c[4];
    o.worldCorners(c);  // lower-left, upper-left, upper-right, lower-right (y upward)
    // Reordered to upper-left, upper-right, lower-right, lower-left; DrawList::extentOf measures
    // width from corner 0 to 1 and height from 0 to 3.
    return Quad{{toPixel(c[1], st), toPixel(c[2], st), toPixel(c[3], st), toPixel(c[0], st)}};
}

void drawTree(const SceneObject& o, float alpha, DrawState& st) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* g = o.tryComponent<GroupFade>(); g && g->enabled())
        alpha *= std::clamp(g->alpha, 0.f, 1.f);
    if (alpha <= 0.002f) return;  // nothing below is visible
    const DrawState outer = st;
    if (auto* b = o.tryComponent<Button>(); b && b->enabled() && b->drawZoom() != 1.f) {
        // Grows about the button's centre, as drawn so far.
        Vec2 c[4];
        o.worldCorners(c);
        const Vec2 centre = toPixel({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2}, st);
        const float z = b->drawZoom();
        st.zoom *= z;
        // Keeps the centre in place and composes with an outer zoom. With centre x 100 and z 1.2,
        // pixel 100 stays at 120 - 20 = 100 and pixel 110 moves to 112.
        st.offset = {st.offset.x * z + centre.x * (1 - z), st.offset.y * z + centre.y * (1 - z)};
    }
    bool clipped = false;
    // Most objects only place others: the kept lookups spare them a cast per component.
    const bool draws = o.tryComponent<Image>() || o.tryComponent<Text>() || o.tryComponent<Clip>();
    for (size_t i = 0; draws && i < o.components().size(); ++i) {
        const auto& c = o.components()[i];
        if (!c->enabled()) continue;
        if (auto* img = c->as<Image>()) {
            Color col = img->color * img->tint;
            col.a *= alpha;
            if (col.a <= 0) continue;
            Quad q = toPixels(o, st);
            if (img->sprite.empty())
                st.backend.drawFill(q, col);
            else
                st.backend.drawSprite(img->sprite.path, q, col);
        } else if (auto* txt = c->as<Text>()) {
            Color col = txt->color * txt->tint;
            col.a *= alpha;
            if (col.a <= 0 || txt->text.empty()) continue;
            TextRun run;
            run.text = txt->shownText();
            // The quad is already zoomed, but the font size is passed separately and has to be
            // scaled too.
            run.fontSize = txt->pixelSize() * st.zoom;
            run.bold = txt->bold;
            run.align = txt->alignment;
            st.backend.drawText(run, toPixels(o, st), col);
        } else if (c->as<Clip>()) {
            Quad q = toPixels(o, st);
            float x0 = q.corner[0].x, x1 = x0, y0 = q.corner[0].y, y1 = y0;
            for (auto& p : q.corner) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            // The clip is upright, so a rotated object clips to its bounding box. It stays pushed
            // until the children are drawn.
            st.backend.pushClip({x0, y0, x1 - x0, y1 - y0});
            clipped = true;
        }
    }
    for (size_t i = 0; i < o.children().size(); ++i) drawTree(*o.children()[i], alpha, st);
    if (clipped) st.backend.popClip();
    st.zoom = outer.zoom;
    st.offset = outer.offset;
}

}  // namespace

void drawObjects(const std::vector<std::unique_ptr<SceneObject>>& roots, Vec2 screen,
                 RenderBackend& backend) {
    Color clear{0.08f, 0.09f, 0.12f, 1};
    for (auto& r : roots)
        if (r->alive() && r->activeSelf())
            if (auto* c = r->tryComponent<Canvas>()) {
                clear = c->Background;
                break;
            }
    backend.beginFrame(clear);
    DrawState st{backend, screen.y};
    for (size_t i = 0; i < roots.size(); ++i) drawTree(*roots[i], 1.f, st);
}

void Runtime::render(RenderBackend& backend) {
    drawObjects(roots_, screenSize_, backend);
}

}  // namespace platform
