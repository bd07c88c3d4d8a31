#pragma once
// What the ad controller needs of an ad-network plug-in: one instance for the run, handlers per ad
// kind that receive every event of that kind, set-up, banners by instance name and one
// interstitial that is loaded, polled for readiness and shown. The platform chooses the network
// at start; desktop and browser have none, so by default no ad is ever shown.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Runtime;
}

namespace ads {

enum class AdKind { Banner, Interstitial, RewardedVideo, NativeBanner };
// Banner sizes: the standard 320 x 50 banner, and the smart banner that spans the screen's width.
enum class AdSize { Banner, SmartBanner };
enum class AdPosition { TopCenter, BottomCenter };
enum class AdGender { Unknown, Male, Female };

// Event names the networks report (the message that comes with each is free text).
namespace AdEvent {
inline constexpr const char* Loaded = "onAdLoaded";
inline constexpr const char* FailedToLoad = "onAdFailedToLoad";
inline constexpr const char* Opened = "onAdOpened";
inline constexpr const char* Closed = "onAdClosed";
}  // namespace AdEvent

using AdEventHandler = std::function<void(const std::string& eventName, const std::string& msg)>;

class AdNetwork {
public:
    virtual ~AdNetwork();

    // The network chosen at start, created on first use; the same instance on every call.
    static AdNetwork& instance();

    // Every later event of that kind goes to every handler registered for it, in order.
    virtual void addEventHandler(AdKind kind, AdEventHandler handler);
    // The game whose scene the network draws in, told by the controller at set-up: a stand-in
    // draws its ads as objects of that scene.
    virtual void attach(platform::Runtime& rt) { (void)rt; }
    virtual void initialize(const std::string& bannerId, const std::string& interstitialId) = 0;
    virtual void setTesting(bool on) = 0;
    virtual void setGender(AdGender gender) = 0;
    virtual void setKeywords(const std::vector<std::string>& keywords) = 0;
    // Shows a banner that stays until removed by its instance name.
    virtual void showBanner(AdSize size, AdPosition position, int marginY,
                            const std::string& instanceName) = 0;
    virtual void removeBanner(const std::string& instanceName) = 0;
    // The outcome comes later as an interstitial event; success is AdEvent::Loaded.
    virtual void loadInterstitial() = 0;
    virtual bool isInterstitialReady() = 0;
    virtual void showInterstitial() = 0;
    // The back key, offered first to the network: a shown full-screen ad takes it and closes, as
    // on a phone. True when it was taken.
    virtual bool takeBackKey() { return false; }
    // Offers the back key to the network of the run, if one has been made.
    static bool offerBackKey();
    // Whether a full-screen ad covers the game now; the game holds while one does.
    virtual bool fullScreenAdShown() const { return false; }
    // The same for the network of the run, if one has been made.
    static bool anyFullScreenAdShown();

    int handlerCount(AdKind kind) const;

protected:
    // Passes an event to every handler of its kind; handlers may register more meanwhile.
    void report(AdKind kind, const std::string& eventName, const std::string& msg);

private:
    std::vector<std::pair<AdKind, AdEventHandler>> handlers_;
};

// Makes the network that instance() creates. chooseAdNetwork drops an instance made before, so
// the program calls it once before any scene starts and tests call it per case.
using AdNetworkFactory = std::function<std::unique_ptr<AdNetwork>()>;
void chooseAdNetwork(AdNetworkFactory factory);
// Back to the platform's default: no network.
void resetAdNetwork();

// The default network where the platform has none: it says so once in the log and shows nothing.
class NoAdNetwork : public AdNetwork {
public:
    NoAdNetwork();
    void addEventHandler(AdKind, AdEventHandler) override {}
    void initialize(const std::string&, const std::string&) override {}
    void setTesting(bool) override {}
    void setGender(AdGender) override {}
    void setKeywords(const std::vector<std::string>&) override {}
    void showBanner(AdSize, AdPosition, int, const std::string&) override {}
    void removeBanner(const std::string&) override {}
    void loadInterstitial() override {}
    bool isInterstitialReady() override { return false; }
    void showInterstitial() override {}
};

}  // namespace ads
