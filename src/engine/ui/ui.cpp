#include "engine/ui/ui.h"

#include <algorithm>
#include <utility>

#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/ui/messages.h"

namespace platform {

// ---- Canvas

float Canvas::scaleFor(Vec2 px) const {
    const bool portrait = px.y > px.x && PortraitResolution.x > 0 && PortraitResolution.y > 0;
    const Vec2 want = portrait ? PortraitResolution : ReferenceResolution;
    float sx = px.x / want.x, sy = px.y / want.y;
    return std::max(1e-4f, std::min(sx, sy));
}

void Canvas::fit(Vec2 px) {
    float s = scaleFor(px);
    SceneObject& o = object();
    // Written as a whole, and so forgotten only when the screen changed.
    Transform t = std::as_const(o).transform();
    t.anchorMin = t.anchorMax = {0.5f, 0.5f};
    t.pivot = {0.5f, 0.5f};
    t.sizeDelta = {px.x / s, px.y / s};
    t.scale = {s, s, s};
    t.rotation = 0;
    t.anchoredPosition = {px.x / 2, px.y / 2};
    t.z = 0;
    o.setTransform(t);
}

// ---- Text

void Text::translateTexts() {
    text = tr(text);
}

Vec2 Text::preferredSize() const {
    Runtime* rt = object().runtimeOrNull();
    if (!rt || text.empty()) return {0, fontSize * 1.2f};
    return rt->textMeasurer().measure(text, fontSize, bold);
}

float Text::fittedFontSize() const {
    if (!fit || wrap || text.empty() || fontSize <= 0) return fontSize;
    const Vec2 want = preferredSize();
    const Vec2 room = object().size();
    float f = fontSize;
    if (want.x > room.x && want.x > 0) f = std::min(f, fontSize * room.x / want.x);
    if (want.y > room.y && want.y > 0) f = std::min(f, fontSize * room.y / want.y);
    return std::max(f, 0.f);
}

float Text::pixelSize() const {
    const SceneObject& o = object();
    float px = fittedFontSize() * o.worldMatrix().scaleY();
    if (leastSize > 0) {
        const SceneObject* canvas = &o;
        while (canvas->parent()) canvas = canvas->parent();
        px = std::max(px, leastSize * canvas->worldMatrix().scaleY());
    }
    return px;
}

const std::string& Text::shownText() const {
    Runtime* rt = object().runtimeOrNull();
    if (!wrap || !rt || text.empty()) return text;
    const float width = object().size().x;
    auto key = std::make_tuple(text, width, fontSize, bold);
    if (key == wrappedFor_) return wrapped_;
    TextMeasurer& m = rt->textMeasurer();
    std::string out, line;
    size_t start = 0;
    for (;;) {  // each paragraph; the text's own line breaks stay
        const size_t end = text.find('\n', start);
        const std::string para = text.substr(start, end == std::string::npos ? end : end - start);
        line.clear();
        size_t w = 0;
        while (w <= para.size()) {
            size_t blank = para.find(' ', w);
            if (blank == std::string::npos) blank = para.size();
            const std::string word = para.substr(w, blank - w);
            w = blank + 1;
            if (word.empty()) continue;
            const std::string longer = line.empty() ? word : line + " " + word;
            if (line.empty() || m.measure(longer, fontSize, bold).x <= width) {
                line = longer;
            } else {
                out += line + "\n";
                line = word;
            }
        }
        out += line;
        if (end == std::string::npos) break;
        out += "\n";
        start = end + 1;
    }
    wrapped_ = std::move(out);
    wrappedFor_ = std::move(key);
    return wrapped_;
}

// ---- groups

float groupAlpha(const SceneObject& obj) {
    float a = 1;
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (auto* g = o->tryComponent<GroupFade>(); g && g->enabled())
            a *= std::clamp(g->alpha, 0.f, 1.f);
    return a;
}

void GroupFade::afterFrame() {
    if (alpha != seen_) {
        heading_ = alpha < seen_ ? -1 : 1;
        seen_ = alpha;
    } else if (alpha <= 0 || alpha >= 1) {
        heading_ = 0;
    }
}

// Whether a group takes input as it is now: a fading group as where it is going.
static bool groupCatches(const GroupFade& g) {
    if (g.fadingOut()) return false;
    if (g.fadingIn()) return g.catchesInput || !g.interactable;
    return g.catchesInput;
}

static bool groupInteractable(const GroupFade& g) {
    if (g.fadingOut()) return false;
    if (g.fadingIn()) return true;
    return g.interactable;
}

bool groupAllowsInput(const SceneObject& obj) {
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (auto* g = o->tryComponent<GroupFade>(); g && g->enabled() && !groupCatches(*g))
            return false;
    return true;
}

static bool groupsInteractable(const SceneObject& obj) {
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (auto* g = o->tryComponent<GroupFade>(); g && g->enabled() && !groupInteractable(*g))
            return false;
    return true;
}

// ---- Button

int Button::addClickHandler(Handler h) {
    handlers_.emplace_back(nextId_, std::move(h));
    return nextId_++;
}

void Button::removeClickHandler(int id) {
    std::erase_if(handlers_, [id](auto& p) { return p.first == id; });
}

void Button::removeAllClickHandlers() {
    handlers_.clear();
}

bool Button::isInteractable() const {
    return interactable && groupsInteractable(object());
}

Graphic* Button::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return object().tryComponent<Image>();
}

void Button::onCreate() {
    if (Graphic* g = target()) g->tint = isInteractable() ? normalColor : disabledColor;
}

void Button::onFrame() {
    hovering_ = isInteractable() && runtime().input().hovered() == &object();
    Graphic* g = target();
    if (!g) return;
    if (flash_ > 0) flash_ = std::max(0.f, flash_ - frameTime());
    Color want = !isInteractable()       ? disabledColor
                 : (held_ || flash_ > 0) ? pressedColor
                                         : normalColor;
    // Eases toward the wanted look within about a tenth of a second; while the game's clock stands
    // still (a pause panel is open) it takes the look at once.
    g->tint = frameTime() > 0 ? lerp(g->tint, want, 20 * frameTime()) : want;
}

void Button::click() {
    // Copies: a handler may add or remove handlers.
    auto calls = onClick;
    auto hs = handlers_;
    for (auto& c : calls) c.invoke();
    for (auto& [id, h] : hs) h();
}

void Button::press() {
    if (!isInteractable()) return;
    flash_ = 0.1f;
    if (Graphic* g = target()) g->tint = pressedColor;
    click();
}

void Button::onPointer(const PointerEvent& e) {
    switch (e.kind) {
        case kPointerDown:
            if (isInteractable()) {
                // Only a real pointer is held down; a dispatched press gets the brief look.
                if (e.dispatched)
                    flash_ = 0.1f;
                else
                    held_ |= 1u << (e.pointer & 31);
                if (Graphic* g = target()) g->tint = pressedColor;
            }
            break;
        case kPointerUp:
            held_ &= ~(1u << (e.pointer & 31));  // the other fingers on it keep it pressed
            break;
        case kPointerClick:
            if (isInteractable()) click();
            break;
        case kSubmit:
            press();
            break;
        default:
            break;
    }
}

// ---- PointerHook

// The hook's events are declared in the order of the event bits.
static_assert(1u << static_cast<unsigned>(PointerHook::Event::EndDrag) == kEndDrag);
static PointerEventKind kindOf(PointerHook::Event e) {
    return static_cast<PointerEventKind>(1u << static_cast<unsigned>(e));
}

void PointerHook::add(Event event, std::function<void()> handler, std::function<void()> ahead) {
    for (auto& e : entries)
        if (e.event == event) {
            e.handlers.push_back(std::move(handler));
            if (ahead) e.ahead.push_back(std::move(ahead));
            return;
        }
    entries.push_back({event, {}, {std::move(handler)}, {}});
    if (ahead) entries.back().ahead.push_back(std::move(ahead));
}

unsigned PointerHook::pointerEvents() const {
    unsigned m = 0;
    for (auto& e : entries) m |= kindOf(e.event);
    return m;
}

// Scene-data calls go through the type registry by name (Call::invoke); handlers are function
// objects that code added, such as the one a note pad puts on each of its keys at start
// (PlayNote::onStart).
void PointerHook::onPointer(const PointerEvent& ev) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (kindOf(entries[i].event) != ev.kind) continue;
        auto calls = entries[i].calls;
        auto hs = entries[i].handlers;
        for (auto& c : calls) c.invoke();
        for (auto& h : hs) h();
    }
}

void PointerHook::onPointerArrived(const PointerEvent& ev) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (kindOf(entries[i].event) != ev.kind) continue;
        auto hs = entries[i].ahead;
        for (auto& h : hs) h();
    }
}

// ---- AudioPlayer

namespace {
// The players holding sounds started ahead, until the next frame's input settles them.
std::vector<Ref<AudioPlayer>>& playersAhead() {
    static std::vector<Ref<AudioPlayer>> players;
    return players;
}
}  // namespace

void AudioPlayer::playAhead(const ClipPtr& c, float p) {
    if (!c) return;  // nothing to start early: the frame's play() decides
    Runtime& rt = runtime();
    if (voice_ < 0) voice_ = rt.audio().newVoice();
    rt.audio().play(voice_, c, p);
    if (ahead_.empty()) playersAhead().emplace_back(this);
    ahead_.push_back({c, p});
}

void AudioPlayer::settleAhead() {
    auto players = std::move(playersAhead());
    playersAhead().clear();
    for (auto& r : players) {
        AudioPlayer* player = r.get();
        if (!player || player->ahead_.empty()) continue;
        // The frame went another way (its input reached something else): the early note is
        // not what the game plays, so it ends here rather than ring on.
        player->ahead_.clear();
        player->stop();
    }
}

void AudioPlayer::play() {
    if (!ahead_.empty()) {
        const Ahead first = ahead_.front();
        ahead_.erase(ahead_.begin());
        // Already sounding since its touch (or already cut by a later one, as the frame's own
        // order would have cut it).
        if (first.clip == clip && first.pitch == pitch) return;
        ahead_.clear();
    }
    Runtime& rt = runtime();
    if (voice_ < 0) voice_ = rt.audio().newVoice();
    if (clip)
        rt.audio().play(voice_, clip, pitch);
    else
        rt.audio().stop(voice_);
}

void AudioPlayer::playOverlay(const ClipPtr& c) {
    if (c) runtime().audio().playOverlay(c, pitch);
}

void AudioPlayer::stop() {
    if (voice_ >= 0) runtime().audio().stop(voice_);
}

bool AudioPlayer::isPlaying() const {
    return voice_ >= 0 && runtime().audio().isPlaying(voice_);
}

void AudioPlayer::onDestroy() {
    if (voice_ >= 0) runtime().audio().releaseVoice(voice_);
    voice_ = -1;
}

}  // namespace platform
