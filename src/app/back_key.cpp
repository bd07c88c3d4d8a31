#include "app/back_key.h"

#include "ads/ad_network.h"
#include "platform/ui.h"

namespace echoband {

using namespace platform;

void pressBack() {
    if (ads::AdNetwork::offerBackKey()) return;
    for (Button* b : findAllOf<Button>())
        if (b->object().name() == "Back" && b->isInteractable()) {
            b->press();
            return;
        }
}

}  // namespace echoband
