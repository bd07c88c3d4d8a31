#pragma once
// The ads folder's entry points for the program: component registration and the choice of network.
#include <string>

#include "ads/stand_in_network.h"

namespace ads {

// Registers the ad controller and the stand-in network's view.
void registerAdsComponents();

// Chooses the network by its command-line name: "none" (the default: no ads) or "stand-in".
// False, with a message, for another name.
bool chooseAdNetworkByName(const std::string& name, const StandInSettings& standIn,
                           std::string* error);

}  // namespace ads
