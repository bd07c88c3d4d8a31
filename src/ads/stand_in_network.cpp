/*
 * Plays an ad network inside the game: requests wait in pending_ until their time, and their ads
 * are drawn as scene objects under one overlay root. The view on that root calls tick() each
 * frame, which takes out the due requests, draws banners or marks the interstitial ready, and
 * reports each outcome to the handlers. showInterstitial() then uses up the ready state, and the
 * close button or the back key ends the show. attach() must come first, since the overlay and the
 * clock both need the attached game.
 */
#include "ads/stand_in_network.h"

#include <algorithm>
#include <utility>
#include <cstdio>

#include "engine/core/log.h"

namespace ads {

using platform::Button;
using platform::Canvas;
using platform::Color;
using platform::Image;
using platform::Runtime;
using platform::SceneObject;
using platform::Text;
using platform::Vec2;

namespace {

// Canvas units per density-independent pixel: a landscape phone is about 360 dp tall and the
// canvas 1080 units.
constexpr float kUnitsPerDp = 3;
constexpr Color kBannerFill{0.16f, 0.45f, 0.82f, 1};
constexpr Color kInterFill{0.07f, 0.10f, 0.20f, 1};
constexpr Color kCloseFill{0.92f, 0.92f, 0.95f, 1};
constexpr Color kInk{0.97f, 0.97f, 1, 1};
constexpr Color kDarkInk{0.10f, 0.10f, 0.16f, 1};

SceneObject& childObject(SceneObject& parent, const std::string& name) {
    SceneObject& o = parent.runtime().createObject(name);
    o.setParent(&parent, false);
    return o;
}

// Anchors on the parent's opposite corners with no extra size make the object fill its parent and
// follow its size.
void stretch(SceneObject& o) {
    auto& t = o.transform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {0, 0};
    t.anchoredPosition = {0, 0};
}

Text& addText(SceneObject& o, const std::string& text, float size, Color color, bool bold) {
    Text& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.bold = bold;
    // Labels let touches through; the X fills the whole close button and would otherwise take its
    // taps.
    t.catchesInput = false;
    return t;
}

}  // namespace

StandInAdNetwork::StandInAdNetwork(StandInSettings settings) : settings_(settings) {}

// The view is cut off before its object goes, so no frame can tick a destroyed network. The close
// button's handler holds this network and goes with the overlay.
StandInAdNetwork::~StandInAdNetwork() {
    if (StandInAdView* v = view_.get()) v->network = nullptr;
    if (SceneObject* o = overlay_.get()) o->runtime().destroyNow(*o);
}

Runtime& StandInAdNetwork::runtime() const {
    if (!runtime_) throw platform::MissingPart("the stand-in ad network serves no game yet");
    return *runtime_;
}

// Builds the overlay on first use, and again if the handle has become empty.
SceneObject& StandInAdNetwork::overlay() {
    if (SceneObject* o = overlay_.get()) return *o;
    Runtime& rt = runtime();
    SceneObject& o = rt.createObject("StandInAds");
    rt.keepAlive(o);
    StandInAdView& v = o.addComponent<StandInAdView>();
    v.network = this;
    v.afterFrame();  // follow the canvas before the first layout
    overlay_ = &o;
    view_ = &v;
    return o;
}

std::string StandInAdNetwork::unit(AdKind kind) const {
    const std::string& id = kind == AdKind::Banner ? bannerId_ : interstitialId_;
    return id.empty() ? std::string("no unit id") : "unit " + id;
}

void StandInAdNetwork::initialize(const std::string& bannerId, const std::string& interstitialId) {
    bannerId_ = bannerId;
    interstitialId_ = interstitialId;
    overlay();
    char delay[32];
    std::snprintf(delay, sizeof delay, "%g", settings_.loadDelay);
    platform::debug(std::string("ads: stand-in network; loads ") +
                  (settings_.failLoads ? "fail" : std::string("take ") + delay + " s"));
}

void StandInAdNetwork::showBanner(AdSize size, AdPosition position, int marginY,
                                  const std::string& instanceName) {
    overlay();
    Banner b{instanceName, size, position, marginY};
    auto it = std::find_if(requested_.begin(), requested_.end(),
                           [&](const Banner& r) { return r.name == instanceName; });
    if (it != requested_.end()) {
        *it = b;  // asked again: the one banner of that name takes the new placement
        // A banner still loading is not drawn here: its pending request reads the new placement
        // from requested_ when due. Asking again queues no second request.
        if (overlay().findChild(instanceName)) drawBanner(b);
        return;
    }
    requested_.push_back(b);
    // With the default delay, a request made at 10.0 s falls due at 11.0 s; one that is set to
    // fail waits just as long.
    pending_.push_back(
        {runtime().time() + settings_.loadDelay, AdKind::Banner, instanceName});
}

void StandInAdNetwork::removeBanner(const std::string& instanceName) {
    requested_.erase(std::remove_if(requested_.begin(), requested_.end(),
                                    [&](const Banner& r) { return r.name == instanceName; }),
                     requested_.end());
    if (SceneObject* o = overlay_.get())
        if (SceneObject* b = o->findChild(instanceName)) runtime().destroyNow(*b);
}

void StandInAdNetwork::loadInterstitial() {
    overlay();
    pending_.push_back({runtime().time() + settings_.loadDelay, AdKind::Interstitial, {}});
}

void StandInAdNetwork::tick() {
    const double now = runtime().time();
    std::vector<Pending> due;
    // Requests still waiting move to the front and due ones to the back, both in request order.
    // The small tolerance keeps rounding from holding a request back for another frame.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [&](const Pending& p) { return p.due > now + 1e-9; });
    due.assign(split, pending_.end());
    // Due requests leave pending_ before a handler runs, because a handler may make a new request
    // and grow that list.
    pending_.erase(split, pending_.end());
    for (const Pending& p : due) {
        if (p.kind == AdKind::Banner) {
            auto it = std::find_if(requested_.begin(), requested_.end(),
                                   [&](const Banner& r) { return r.name == p.banner; });
            if (it == requested_.end()) continue;  // removed while it loaded
            if (settings_.failLoads) {
                Banner gone = *it;
                requested_.erase(it);
                report(AdKind::Banner, AdEvent::FailedToLoad,
                       "stand-in banner " + gone.name + ": no fill (asked to fail)");
                continue;
            }
            // Copied, since a handler may add or remove banners and so invalidate the iterator;
            // each round searches requested_ afresh.
            Banner b = *it;
            drawBanner(b);
            report(AdKind::Banner, AdEvent::Loaded,
                   "stand-in banner " + b.name + " (" + unit(AdKind::Banner) + ")");
        } else {
            if (settings_.failLoads) {
                report(AdKind::Interstitial, AdEvent::FailedToLoad,
                       "stand-in interstitial: no fill (asked to fail)");
                continue;
            }
            // Set before the report, because admobdemo shows the interstitial from inside its
            // Loaded handler. It is a flag, not a count: two loads finished before a show give one
            // ad.
            ready_ = true;
            report(AdKind::Interstitial, AdEvent::Loaded,
                   "stand-in interstitial (" + unit(AdKind::Interstitial) + ")");
        }
    }
}

void StandInAdNetwork::drawBanner(const Banner& b) {
    SceneObject& root = overlay();
    if (SceneObject* old = root.findChild(b.name)) runtime().destroyNow(*old);
    SceneObject& o = childObject(root, b.name);
    auto& t = o.transform();
    const bool bottom = b.position == AdPosition::BottomCenter;
    const float y = bottom ? 0.f : 1.f;
    t.pivot = {0.5f, y};
    // The margin moves the banner inward from its edge: 10 dp gives +30 units at the bottom and
    // -30 at the top.
    t.anchoredPosition = {0, (bottom ? 1 : -1) * b.marginY * kUnitsPerDp};
    if (b.size == AdSize::SmartBanner) {
        // Spans the width; 32 dp tall, as on a landscape phone.
        t.anchorMin = {0, y};
        t.anchorMax = {1, y};
        t.sizeDelta = {0, 32 * kUnitsPerDp};
    } else {
        t.anchorMin = t.anchorMax = {0.5f, y};
        t.sizeDelta = {320 * kUnitsPerDp, 50 * kUnitsPerDp};
    }
    o.addComponent<Image>().color = kBannerFill;
    SceneObject& label = childObject(o, "Label");
    stretch(label);
    addText(label, "Test ad: stand-in banner", 44, kInk, true);
}

void StandInAdNetwork::showInterstitial() {
    if (!ready_ || showing_) return;
    // Showing uses up the loaded ad, so the next show needs another load.
    ready_ = false;
    showing_ = true;
    SceneObject& root = overlay();
    SceneObject& o = childObject(root, "Interstitial");
    stretch(o);
    o.addComponent<Image>().color = kInterFill;  // full screen and catching every touch
    SceneObject& title = childObject(o, "Title");
    title.transform().sizeDelta = {1400, 160};
    title.transform().anchoredPosition = {0, 60};
    addText(title, "Test ad: stand-in interstitial", 80, kInk, true);
    SceneObject& note = childObject(o, "Unit");
    note.transform().sizeDelta = {1400, 80};
    note.transform().anchoredPosition = {0, -70};
    addText(note, unit(AdKind::Interstitial), 44, kInk, false);
    SceneObject& close = childObject(o, "Close");
    auto& ct = close.transform();
    ct.anchorMin = ct.anchorMax = ct.pivot = {1, 1};
    ct.anchoredPosition = {-40, -40};
    ct.sizeDelta = {130, 130};
    close.addComponent<Image>().color = kCloseFill;
    close.addComponent<Button>().addClickHandler([this] { closeInterstitial(); });
    SceneObject& cross = childObject(close, "Label");
    stretch(cross);
    addText(cross, "X", 72, kDarkInk, true);
    report(AdKind::Interstitial, AdEvent::Opened, "stand-in interstitial shown");
}

void StandInAdNetwork::closeInterstitial() {
    if (!showing_) return;
    showing_ = false;
    // Uses destroy, not destroyNow: a tap arrives here from the handler of a button inside this
    // very object.
    if (SceneObject* o = overlay_.get())
        if (SceneObject* i = o->findChild("Interstitial")) runtime().destroy(*i);
    report(AdKind::Interstitial, AdEvent::Closed, "stand-in interstitial closed");
}

bool StandInAdNetwork::takeBackKey() {
    if (!showing_) return false;
    closeInterstitial();
    return true;
}

void StandInAdView::onFrame() {
    if (network) network->tick();
}

// Copies the transform of the first live root with a canvas, so ad units match the scene's; with
// none, the last transform stays.
void StandInAdView::afterFrame() {
    Runtime& rt = runtime();
    SceneObject& self = object();
    // Drawn over the scene like a network's own view: the same canvas, the last root.
    for (auto& r : rt.roots())
        if (r.get() != &self && r->alive() && r->tryComponent<Canvas>()) {
            self.setTransform(std::as_const(*r).transform());
            break;
        }
    // Taking the root out and adding it again puts it last. This waits until the loop is over, as
    // it changes the list that the loop walks.
    if (!rt.roots().empty() && rt.roots().back().get() != &self)
        if (auto owned = rt.detachRoot(self)) rt.adoptRoot(std::move(owned));
}

}  // namespace ads
