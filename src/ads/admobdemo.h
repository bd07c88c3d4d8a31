#pragma once
// The ad controller: sets up the ad network when its scene starts, keeps itself alive across scene
// loads, shows and removes the banner and loads and shows interstitials when the scene asks, and
// writes the network's ad events to the debug log. Scene controls and animation events call its
// four operations; the network calls its handlers.
//
// Only the first controller of a run lives on. A copy made by a later load of a scene that holds
// one sets nothing up and registers no handlers (so events are not logged twice per visit); it
// goes with its scene and passes that scene's requests on to the live controller.
#include <string>

#include "ads/ad_network.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

class admobdemo : public platform::Component {
public:
    // ---- fields, set in the scene
    std::string AdsBanner;    // ad unit id for banner ads
    std::string AdsInter;     // ad unit id for interstitial ads
    std::string RewardVideo;  // ad unit id for rewarded videos; nothing reads it
    bool Testing = false;     // ask the network for test ads
    ads::AdNetwork* ad = nullptr;

    // The controller that lives for the run; empty before the first one has started.
    static platform::Ref<admobdemo> Live;

    // ---- lifecycle
    void onStart() override;

    // ---- operations, called from the scene
    void ShowBanner();
    void RemoveBanner();
    void LoadInter();
    void ShowInter();

    // ---- the network's event handlers
    void onBannerEvent(const std::string& eventName, const std::string& msg);
    void onInterstitialEvent(const std::string& eventName, const std::string& msg);
    void onRewardedVideoEvent(const std::string& eventName, const std::string& msg);
    void onNativeBannerEvent(const std::string& eventName, const std::string& msg);

    bool isLive() const { return Live.get() == this; }

    static void describe(auto& d) {
        d.name("admobdemo");
        ECHO_FIELD(d, AdsBanner);
        ECHO_FIELD(d, AdsInter);
        ECHO_FIELD(d, RewardVideo);
        ECHO_FIELD(d, Testing);
        ECHO_STATE(d, ad);
        ECHO_STATE(d, _loadInter);
        ECHO_OPERATION(d, ShowBanner);
        ECHO_OPERATION(d, RemoveBanner);
        ECHO_OPERATION(d, LoadInter);
        ECHO_OPERATION(d, ShowInter);
    }

private:
    void initAdmob();
    platform::Sequence GetInter();
    // The controller that serves this one's requests: itself when live, else the live one.
    admobdemo* server();

    bool _loadInter = false;
};
