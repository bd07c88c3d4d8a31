#pragma once
// The menu's questions and its back key: quitting and resetting the progress each ask first,
// and the back key closes whatever is open (a question, the picker's popup, the picker) before it
// asks to quit.
#include "engine/ui/ui.h"

namespace Assets::Scripts::MainMenu {

class MenuDialogs : public platform::Component {
public:
    // Question panels, each with a group fade: hidden (alpha 0, catching no input) until asked.
    platform::Ref<platform::SceneObject> QuitQuestion;
    platform::Ref<platform::SceneObject> ResetQuestion;
    // The player's options (the colour-safe palette, reduced motion), a panel like the questions.
    platform::Ref<platform::SceneObject> Options;

    // ---- lifecycle
    void onStart() override;

    // ---- operations
    void AskQuit();
    void AskReset();
    void AskOptions();
    // Closes the question that is open.
    void Cancel();
    void ConfirmQuit();
    // Resets the progress through the live store, which reloads the menu.
    void ConfirmReset();
    // Opens the instrument picker; by name, so the menu runs before the picker has the operation.
    void OpenPicker();
    // The back key: closes the open question, the picker's popup or the picker, the topmost
    // first; otherwise asks before quitting.
    void Back();

    static bool Shown(const platform::SceneObject* panel);

    static void describe(auto& d) {
        d.name("MenuDialogs");
        ECHO_FIELD(d, QuitQuestion);
        ECHO_FIELD(d, ResetQuestion);
        ECHO_FIELD(d, Options);
        ECHO_OPERATION(d, AskQuit);
        ECHO_OPERATION(d, AskReset);
        ECHO_OPERATION(d, AskOptions);
        ECHO_OPERATION(d, Cancel);
        ECHO_OPERATION(d, ConfirmQuit);
        ECHO_OPERATION(d, ConfirmReset);
        ECHO_OPERATION(d, OpenPicker);
        ECHO_OPERATION(d, Back);
    }

private:
    static void Show(platform::SceneObject* panel, bool on);
    bool anyAsked() const;
};

}  // namespace Assets::Scripts::MainMenu
