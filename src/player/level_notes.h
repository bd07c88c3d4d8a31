#pragma once
// Words around the level: the end panel's title follows the rank, and a first-time hint on level 1
// tells a new player what to do until the first win.
#include <string>
#include <vector>

#include "level/play_verse.h"
#include "engine/ui/ui.h"

namespace echoband {

// On the end panel's title text: Titles[k] is shown for a win with k leds.
class RankTitle : public platform::Component {
public:
    std::vector<std::string> Titles;

    void onFrame() override;
    void translateTexts() override;

    static void describe(auto& d) {
        d.name("RankTitle");
        ECHO_FIELD(d, Titles);
        ECHO_STATE(d, _verse);
    }

private:
    platform::Ref<Assets::Scripts::InGameMechanics::PlayVerse> _verse;
};

// On a text object of the level scene. Shown on level 1 until a win there, then never again (its
// own preference key; a progress record that already holds a win counts too). Repeat is shown
// while it is the player's turn, Watch before and during a demonstration.
class FirstHint : public platform::Component {
public:
    std::string Watch;
    std::string Repeat;

    static constexpr const char* kDoneKey = "FirstHintDone";

    void onStart() override;
    void onFrame() override;
    void translateTexts() override;

    static void describe(auto& d) {
        d.name("FirstHint");
        ECHO_FIELD(d, Watch);
        ECHO_FIELD(d, Repeat);
        ECHO_STATE(d, _verse);
        ECHO_STATE(d, _signal);
        ECHO_STATE(d, _time);
        ECHO_STATE(d, _known);
        ECHO_STATE(d, _doneBefore);
    }

private:
    platform::Ref<Assets::Scripts::InGameMechanics::PlayVerse> _verse;
    platform::Ref<Assets::Scripts::Utils::Signal> _signal;
    platform::Ref<Assets::Scripts::Utils::TimeRank> _time;
    bool _known = false;  // whether the verse driver has read the progress record
    bool _doneBefore = false;
};

}  // namespace echoband
