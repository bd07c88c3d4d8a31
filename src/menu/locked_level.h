#pragma once
// A level button's locked look and its answer to a tap: the menu marks a locked level with the
// level to win first; a tap then shakes the button and says which level that is.
#include "engine/core/sequence.h"
#include "engine/ui/ui.h"

namespace Assets::Scripts::MainMenu {

class LockedLevel : public platform::Component {
public:
    // The level to win before this one opens; 0 while the level is open.
    int WinFirst = 0;
    // The face's tint while locked: the page's colour stays, darker.
    platform::Color DimColor{0.42f, 0.42f, 0.48f, 1};

    // Sets the look for a level that is open (winFirst 0) or locked until winFirst is won: the
    // label's child "Lock" shows, and the face darkens.
    void Show(int winFirst);
    // The message a tap on a locked level shows.
    static std::string Message(int winFirst);

    unsigned pointerEvents() const override { return platform::kPointerClick; }
    void onPointer(const platform::PointerEvent& e) override;

    static void describe(auto& d) {
        d.name("LockedLevel");
        ECHO_FIELD(d, WinFirst);
        ECHO_FIELD(d, DimColor);
    }

private:
    platform::Sequence Shake();
};

// The note that answers a tap on a locked level: shown for a moment over the page, then faded;
// it catches no input, so the next tap goes where it is aimed.
class LockedNote : public platform::Component {
public:
    float Hold = 1.6f;  // seconds fully shown
    float Fade = 0.3f;  // seconds of fading out
    float _left = 0;    // seconds until it is gone

    void Show(const std::string& message);

    void onStart() override;
    void onFrame() override;

    static void describe(auto& d) {
        d.name("LockedNote");
        ECHO_FIELD(d, Hold);
        ECHO_FIELD(d, Fade);
        ECHO_STATE(d, _left);
    }

private:
    void apply();
};

}  // namespace Assets::Scripts::MainMenu
