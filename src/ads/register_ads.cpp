/*
 * Registers the ad component types and turns a command-line name into a network factory.
 */
#include "ads/register_ads.h"

#include "ads/admobdemo.h"
#include "engine/core/type_registry.h"

namespace ads {

void registerAdsComponents() {
    platform::registerTypes<admobdemo, StandInAdView>();
}

bool chooseAdNetworkByName(const std::string& name, const StandInSettings& standIn,
                           std::string* error) {
    if (name == "none") {
        resetAdNetwork();
        return true;
    }
    if (name == "stand-in") {
        // The settings are captured by copy because the factory runs later, at the first
        // AdNetwork::instance().
        chooseAdNetwork([standIn] { return std::make_unique<StandInAdNetwork>(standIn); });
        return true;
    }
    *error = "--ads takes none or stand-in, not \"" + name + "\"";
    return false;
}

}  // namespace ads
