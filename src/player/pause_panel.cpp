#include "player/pause_panel.h"

namespace echoband {

int PausePanel::openPanels_ = 0;

void PausePanel::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    openPanels_ += open ? 1 : -1;
    if (platform::SceneObject* panel = Panel.get()) panel->setActive(open);
}

void PausePanel::Open() {
    setOpen(true);
}

void PausePanel::Resume() {
    setOpen(false);
}

void PausePanel::OpenOrLeave() {
    platform::SceneObject* end = End.get();
    if (!end || !end->activeInHierarchy()) {
        setOpen(true);
        return;
    }
    setOpen(false);
    auto calls = Leave;  // a call may load another scene
    for (auto& c : calls) c.invoke();
}

bool PausePanel::handleBack() {
    platform::SceneObject* end = End.get();
    if (end && end->activeInHierarchy()) {
        setOpen(false);
        return false;
    }
    setOpen(!open_);
    return true;
}

void PausePanel::onDestroy() {
    // Leaving the scene with the panel open must not leave the next scene held.
    if (open_) --openPanels_;
    open_ = false;
}

}  // namespace echoband
