/*
 * Connects scene requests to the ad network through one controller that outlives its scene. The
 * first copy to start becomes Live, fetches the network and registers the handlers; a later copy
 * does no set-up and reaches Live through server(). Requests then run on the controller that
 * server() returns, so the network pointer and the pending-load flag are the live one's. Events
 * come back through the handlers, where a loaded interstitial is shown and the other kinds are
 * logged.
 */
#include "ads/admobdemo.h"

#include "engine/core/log.h"
#include "engine/core/type_registry.h"

using platform::debug;
using platform::Ref;
using platform::Runtime;

platform::Ref<admobdemo> admobdemo::Live;

void admobdemo::onStart() {
    if (Live && !isLive()) return;  // a later copy: the live controller serves this scene
    if (!Testing) debug("Not Testing");
    if (AdsBanner.empty() || AdsInter.empty()) debug("No Ids");
    runtime().keepAlive(object());
    Live = this;
    initAdmob();
}

void admobdemo::initAdmob() {
    ad = &ads::AdNetwork::instance();
    ad->attach(runtime());
    // Handlers hold the controller as a checked handle, so a network that outlives it (a test's
    // run, an app shutting down) never calls into a destroyed one.
    Ref<admobdemo> self(this);
    auto route = [self](void (admobdemo::*handler)(const std::string&, const std::string&)) {
        return [self, handler](const std::string& eventName, const std::string& msg) {
            if (admobdemo* c = self.get()) (c->*handler)(eventName, msg);
        };
    };
    ad->addEventHandler(ads::AdKind::Banner, route(&admobdemo::onBannerEvent));
    ad->addEventHandler(ads::AdKind::Interstitial, route(&admobdemo::onInterstitialEvent));
    ad->addEventHandler(ads::AdKind::RewardedVideo, route(&admobdemo::onRewardedVideoEvent));
    ad->addEventHandler(ads::AdKind::NativeBanner, route(&admobdemo::onNativeBannerEvent));
    ad->initialize(AdsBanner, AdsInter);
    if (Testing) ad->setTesting(true);
    ad->setGender(ads::AdGender::Male);
    ad->setKeywords({"game", "fly", "male game"});
}

// A later copy has a null ad, so it falls through to Live; a null result tells the caller to drop
// the request.
admobdemo* admobdemo::server() {
    if (isLive() && ad) return this;
    if (admobdemo* live = Live.get(); live && live->ad) return live;
    debug("ads: a request came before the ad controller was set up; it is dropped");
    return nullptr;
}

void admobdemo::ShowBanner() {
    admobdemo* c = server();
    if (!c) return;
    debug("Getting Banner");
    c->ad->showBanner(ads::AdSize::SmartBanner, ads::AdPosition::BottomCenter, 0, "defaultBanner");
}

void admobdemo::RemoveBanner() {
    admobdemo* c = server();
    if (!c) return;
    debug("Removing Banner");
    c->ad->removeBanner("defaultBanner");
}

void admobdemo::LoadInter() {
    admobdemo* c = server();
    if (!c) return;
    debug("Loading Inter");
    c->ad->loadInterstitial();
    // Set on the serving controller, because GetInter runs there and reads it to skip a second
    // load.
    c->_loadInter = true;
}

void admobdemo::ShowInter() {
    admobdemo* c = server();
    if (!c) return;
    debug("GettingInter");
    // The live controller owns the wait, so it survives the scene change that usually follows.
    c->startSequence(c->GetInter());
}

// Polls readiness once a frame, so the game keeps running during the load. Clearing the flag makes
// a later show without LoadInter request an ad of its own.
platform::Sequence admobdemo::GetInter() {
    if (_loadInter)
        _loadInter = false;  // the load LoadInter asked for serves this show
    else
        ad->loadInterstitial();
    while (!ad->isInterstitialReady()) co_await platform::nextFrame();
    ad->showInterstitial();
}

void admobdemo::onInterstitialEvent(const std::string& eventName, const std::string& msg) {
    debug("handler onAdmobEvent---" + eventName + "   " + msg);
    if (eventName == ads::AdEvent::Loaded && ad) ad->showInterstitial();
}

void admobdemo::onBannerEvent(const std::string& eventName, const std::string& msg) {
    debug("handler onAdmobBannerEvent---" + eventName + "   " + msg);
}

void admobdemo::onRewardedVideoEvent(const std::string& eventName, const std::string& msg) {
    debug("handler onRewardedVideoEvent---" + eventName + "   " + msg);
}

void admobdemo::onNativeBannerEvent(const std::string& eventName, const std::string& msg) {
    debug("handler onAdmobNativeBannerEvent---" + eventName + "   " + msg);
}
