#pragma once
// The level's pause panel: Escape (or the back key) opens it instead of leaving the level at once,
// and offers Resume and Menu. While it is open the game's clock stands still, so neither the
// demonstration nor the allowance moves on behind it; only the panel's own controls answer. The
// level's corner control opens it too, so a phone player can pause by touch.
#include <vector>

#include "engine/ui/ui.h"

namespace echoband {

class PausePanel : public platform::Component {
public:
    platform::Ref<platform::SceneObject> Panel;  // shown while open; holds Resume and Menu
    platform::Ref<platform::SceneObject> End;    // the end panel: once it shows, back leaves
    std::vector<platform::Call> Leave;           // what the corner control does once it shows

    void Open();
    void Resume();
    // The corner control: opens the panel while the level runs, and leaves once it is won.
    void OpenOrLeave();
    bool isOpen() const { return open_; }

    // Escape or the back key: opens the panel, or resumes when it is open. Returns false when the
    // level is over, so the caller goes back as it always did.
    bool handleBack();

    // Whether any pause panel is open now: the frame loop then holds the game's clock.
    static bool anyOpen() { return openPanels_ > 0; }

    void onDestroy() override;

    static void describe(auto& d) {
        d.name("PausePanel");
        ECHO_FIELD(d, Panel);
        ECHO_FIELD(d, End);
        ECHO_FIELD(d, Leave);
        ECHO_OPERATION(d, Open);
        ECHO_OPERATION(d, OpenOrLeave);
        ECHO_OPERATION(d, Resume);
        ECHO_STATE(d, open_);
    }

private:
    void setOpen(bool open);
    bool open_ = false;
    static int openPanels_;
};

}  // namespace echoband
