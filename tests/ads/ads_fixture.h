/*
 * Gives the ad tests a stage to load scenes into, a log to compare, and a fake network that turns
 * requests into lines of text. A test that wants the fake calls useFake before visit, because the
 * controller sets the network up when it starts. After that the test steps frames, changes ready
 * or sends events, and compares calls and logs.
 */
#pragma once
// A headless stage with the ads components registered, the debug log captured, and either a
// recording fake of the ad network or the stand-in network installed for the test.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/admobdemo.h"
#include "ads/register_ads.h"
#include "engine/core/log.h"
#include "support/stage_lookups.h"

namespace test {

using namespace platform;
using ads::AdKind;

inline std::string kindName(AdKind k) {
    switch (k) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::RewardedVideo:
            return "rewarded video";
        case AdKind::NativeBanner:
            return "native banner";
    }
    // Reached only by a value outside the four kinds; without a default case, a compiler can warn
    // about a kind left out above.
    return "?";
}

// Records every request as one line and sends events only when the test says so.
class RecordingAdNetwork : public ads::AdNetwork {
public:
    std::vector<std::string> calls;
    bool ready = false;  // what isInterstitialReady answers; a show uses the ready one up

    void addEventHandler(AdKind kind, ads::AdEventHandler handler) override {
        calls.push_back("handler " + kindName(kind));
        // The base class keeps the handler, which is what lets send deliver events later and
        // handlerCount see it.
        AdNetwork::addEventHandler(kind, std::move(handler));
    }
    void initialize(const std::string& banner, const std::string& inter) override {
        calls.push_back("initialize " + banner + " " + inter);
    }
    void setTesting(bool on) override { calls.push_back(on ? "testing on" : "testing off"); }
    void setGender(ads::AdGender g) override {
        calls.push_back(g == ads::AdGender::Male ? "gender male" : "gender other");
    }
    void setKeywords(const std::vector<std::string>& words) override {
        std::string line = "keywords";
        for (auto& w : words) line += " [" + w + "]";
        calls.push_back(line);
    }
    void showBanner(ads::AdSize size, ads::AdPosition pos, int marginY,
                    const std::string& name) override {
        // The arguments are joined in a fixed order, so a smart banner at the bottom with no
        // margin reads "show banner smart bottom-centre 0 defaultBanner".
        calls.push_back(std::string("show banner ") +
                        (size == ads::AdSize::SmartBanner ? "smart " : "standard ") +
                        (pos == ads::AdPosition::BottomCenter ? "bottom-centre " : "top-centre ") +
                        std::to_string(marginY) + " " + name);
    }
    void removeBanner(const std::string& name) override {
        calls.push_back("remove banner " + name);
    }
    void loadInterstitial() override { calls.push_back("load interstitial"); }
    bool isInterstitialReady() override { return ready; }
    void showInterstitial() override {
        // A show made too early gets a different line, so counting "show interstitial" leaves it
        // out.
        calls.push_back(ready ? "show interstitial" : "show interstitial (none ready)");
        ready = false;
    }

    void send(AdKind kind, const std::string& name, const std::string& msg) {
        report(kind, name, msg);
    }
    int count(const std::string& call) const {
        int n = 0;
        // The whole line has to match, not just its start; each match adds 1.
        for (auto& c : calls) n += c == call;
        return n;
    }
};

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ads::registerAdsComponents();
        // The sink points at this fixture, so TearDown has to put the previous one back before the
        // fixture is gone. It is set before the stage is made, so lines logged while the stage is
        // built are captured too.
        previousSink_ = setLogSink([this](std::string_view l) { logs.emplace_back(l); });
        stage = std::make_unique<Stage>();
    }
    void TearDown() override {
        // The controller holds a pointer to the network, so the stage goes before the network is
        // reset.
        stage.reset();
        ads::resetAdNetwork();
        setLogSink(previousSink_);
    }
    RecordingAdNetwork& useFake() {
        ads::chooseAdNetwork([] { return std::make_unique<RecordingAdNetwork>(); });
        // The factory is installed before the instance is asked for, so the cast matches the type
        // it makes. The fake is not owned here: the pointer is for use until TearDown resets the
        // network.
        fake = &static_cast<RecordingAdNetwork&>(ads::AdNetwork::instance());
        return *fake;
    }
    // A scene holding one controller with these fields (and whatever else the test adds).
    static Json controllerScene(bool testing = true, const std::string& banner = "unit-b",
                                const std::string& inter = "unit-i") {
        // In a braced list, items that are all pairs led by a string make a JSON object, and
        // anything else makes an array. The extra brace level is therefore what makes "objects"
        // and "components" arrays of one object each.
        return {{"objects",
                 {{{"name", "Ads"},
                   {"components",
                    {{{"type", "admobdemo"},
                      {"AdsBanner", banner},
                      {"AdsInter", inter},
                      {"RewardVideo", "unit-r"},
                      {"Testing", testing}}}}}}}};
    }
    static Json otherScene() { return {{"objects", {{{"name", "Elsewhere"}}}}}; }
    // Loads the scene and runs its first frame, so the controller has started.
    void visit(const Json& scene) {
        stage->loadJson(scene);
        stage->step();
    }
    int linesEqual(const std::string& line) const {
        int n = 0;
        for (auto& l : logs) n += l == line;
        return n;
    }

    std::unique_ptr<Stage> stage;
    RecordingAdNetwork* fake = nullptr;
    std::vector<std::string> logs;

private:
    LogSink previousSink_;
};

}  // namespace test
