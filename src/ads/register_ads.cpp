#include "ads/register_ads.h"

#include "ads/admobdemo.h"
#include "platform/type_registry.h"

namespace ads {

void registerAdsComponents() {
    platform::registerComponent<admobdemo>("admobdemo")
        .field("AdsBanner", &admobdemo::AdsBanner)
        .field("AdsInter", &admobdemo::AdsInter)
        .field("RewardVideo", &admobdemo::RewardVideo)
        .field("Testing", &admobdemo::Testing)
        .operation("ShowBanner", &admobdemo::ShowBanner)
        .operation("RemoveBanner", &admobdemo::RemoveBanner)
        .operation("LoadInter", &admobdemo::LoadInter)
        .operation("ShowInter", &admobdemo::ShowInter);
    platform::registerComponent<StandInAdView>("StandInAdView");
}

bool chooseAdNetworkByName(const std::string& name, const StandInSettings& standIn,
                           std::string* error) {
    if (name == "none") {
        resetAdNetwork();
        return true;
    }
    if (name == "stand-in") {
        chooseAdNetwork([standIn] { return std::make_unique<StandInAdNetwork>(standIn); });
        return true;
    }
    *error = "--ads takes none or stand-in, not \"" + name + "\"";
    return false;
}

}  // namespace ads
