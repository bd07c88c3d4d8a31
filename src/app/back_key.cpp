#include "app/back_key.h"

#include "ads/ad_network.h"
#include "engine/ui/ui.h"
#include "player/pause_panel.h"

namespace echoband {

using namespace platform;

void pressBack(Runtime& rt) {
    if (ads::AdNetwork::offerBackKey()) return;
    // In a level the key opens (or closes) the pause panel instead of leaving at once.
    if (auto* panel = rt.findOneOf<PausePanel>(); panel && panel->handleBack()) return;
    for (Button* b : rt.findAllOf<Button>())
        if (b->object().name() == "Back" && b->isInteractable()) {
            b->press();
            return;
        }
}

}  // namespace echoband
