#pragma once
// A stand-in ad network for tests and demonstrations, chosen with `--ads stand-in`: requests
// complete after a settable delay (or fail, when asked), a banner is drawn at the bottom centre,
// an interstitial covers the screen until its close control is tapped, and every event goes to
// every registered handler. It draws through scene objects of its own that outlive scene loads
// and stay on top of whatever scene is loaded.
#include <set>
#include <string>
#include <vector>

#include "ads/ad_network.h"
#include "engine/ui/ui.h"

namespace ads {

struct StandInSettings {
    float loadDelay = 1.0f;  // seconds from a request to its outcome
    bool failLoads = false;  // every request ends in AdEvent::FailedToLoad
};

class StandInAdView;

class StandInAdNetwork : public AdNetwork {
public:
    explicit StandInAdNetwork(StandInSettings settings = {});
    ~StandInAdNetwork() override;

    void attach(platform::Runtime& rt) override { runtime_ = &rt; }
    void initialize(const std::string& bannerId, const std::string& interstitialId) override;
    void setTesting(bool on) override { testing_ = on; }
    void setGender(AdGender) override {}
    void setKeywords(const std::vector<std::string>&) override {}
    void showBanner(AdSize size, AdPosition position, int marginY,
                    const std::string& instanceName) override;
    void removeBanner(const std::string& instanceName) override;
    void loadInterstitial() override;
    bool isInterstitialReady() override { return ready_ && !showing_; }
    void showInterstitial() override;
    // Closes a shown interstitial, as its close control does.
    bool takeBackKey() override;

    // Completes the requests that are due; the view calls it once a frame.
    void tick();
    // What the close control does.
    void closeInterstitial();

    const StandInSettings& settings() const { return settings_; }
    bool interstitialShowing() const { return showing_; }
    bool fullScreenAdShown() const override { return showing_; }
    // The scene object everything is drawn under (created on first use).
    platform::SceneObject& overlay();

private:
    struct Pending {
        double due;
        AdKind kind;
        std::string banner;  // the banner's instance name
    };
    struct Banner {
        std::string name;
        AdSize size;
        AdPosition position;
        int marginY;
    };
    // The game attached; throws MissingPart before one is.
    platform::Runtime& runtime() const;
    void drawBanner(const Banner& b);
    std::string unit(AdKind kind) const;

    StandInSettings settings_;
    platform::Runtime* runtime_ = nullptr;
    bool testing_ = false;
    std::string bannerId_, interstitialId_;
    std::vector<Pending> pending_;
    std::vector<Banner> requested_;  // banners asked for and not removed, drawn once loaded
    bool ready_ = false;
    bool showing_ = false;
    platform::Ref<platform::SceneObject> overlay_;
    platform::Ref<StandInAdView> view_;
};

// The stand-in's drawing root: follows the scene's canvas, stays the last root (on top, first to
// be hit) and drives the network's clock.
class StandInAdView : public platform::Component {
public:
    StandInAdNetwork* network = nullptr;
    void onFrame() override;
    void afterFrame() override;

    static void describe(auto& d) {
        d.name("StandInAdView");
        ECHO_STATE(d, network);
    }
};

}  // namespace ads
