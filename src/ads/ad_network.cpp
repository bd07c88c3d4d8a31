#include "ads/ad_network.h"

#include "engine/core/log.h"

namespace ads {

namespace {
struct Chosen {
    AdNetworkFactory factory;
    std::unique_ptr<AdNetwork> instance;
};
Chosen& chosen() {
    static Chosen c;
    return c;
}
}  // namespace

AdNetwork::~AdNetwork() = default;

AdNetwork& AdNetwork::instance() {
    Chosen& c = chosen();
    if (!c.instance) c.instance = c.factory ? c.factory() : std::make_unique<NoAdNetwork>();
    return *c.instance;
}

bool AdNetwork::offerBackKey() {
    // Asking must not make a network: none made yet means no ad is on the screen.
    Chosen& c = chosen();
    return c.instance && c.instance->takeBackKey();
}

bool AdNetwork::anyFullScreenAdShown() {
    Chosen& c = chosen();
    return c.instance && c.instance->fullScreenAdShown();
}

void AdNetwork::addEventHandler(AdKind kind, AdEventHandler handler) {
    handlers_.emplace_back(kind, std::move(handler));
}

int AdNetwork::handlerCount(AdKind kind) const {
    int n = 0;
    for (auto& h : handlers_) n += h.first == kind;
    return n;
}

void AdNetwork::report(AdKind kind, const std::string& eventName, const std::string& msg) {
    // A copy, so that a handler that registers another one does not move the list under us.
    std::vector<AdEventHandler> due;
    for (auto& h : handlers_)
        if (h.first == kind) due.push_back(h.second);
    for (auto& h : due) h(eventName, msg);
}

void chooseAdNetwork(AdNetworkFactory factory) {
    Chosen& c = chosen();
    c.instance.reset();
    c.factory = std::move(factory);
}

void resetAdNetwork() {
    chooseAdNetwork(nullptr);
}

NoAdNetwork::NoAdNetwork() {
    platform::debug("ads: this platform has no ad network, so no ads are shown");
}

}  // namespace ads
