#include "menu/menu_dialogs.h"

#include "freeplay/canvas_helper.h"
#include "freeplay/instruments_getter.h"
#include "progress/global_save_load.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;

bool MenuDialogs::Shown(const SceneObject* panel) {
    if (!panel || !panel->activeInHierarchy()) return false;
    const GroupFade* fade = panel->tryComponent<GroupFade>();
    // A panel on its way in counts as shown, so a back press during the fade closes it again.
    return fade && (fade->alpha > 0 || fade->interactable);
}

void MenuDialogs::Show(SceneObject* panel, bool on) {
    if (!panel) return;
    GroupFade& fade = panel->component<GroupFade>();
    fade.alpha = on ? 1.f : 0.f;
    fade.interactable = on;
    fade.catchesInput = on;
}

void MenuDialogs::onStart() {
    Show(QuitQuestion.get(), false);
    Show(ResetQuestion.get(), false);
    Show(Options.get(), false);
}

bool MenuDialogs::anyAsked() const {
    return Shown(QuitQuestion.get()) || Shown(ResetQuestion.get()) || Shown(Options.get());
}

void MenuDialogs::AskQuit() {
    if (anyAsked()) return;  // one question at a time
    Show(QuitQuestion.get(), true);
}

void MenuDialogs::AskReset() {
    if (anyAsked()) return;
    Show(ResetQuestion.get(), true);
}

void MenuDialogs::AskOptions() {
    if (anyAsked()) return;
    Show(Options.get(), true);
}

void MenuDialogs::Cancel() {
    Show(QuitQuestion.get(), false);
    Show(ResetQuestion.get(), false);
    Show(Options.get(), false);
}

void MenuDialogs::ConfirmQuit() {
    runtime().quit();
}

void MenuDialogs::ConfirmReset() {
    // A second tap on the same question must not reset again after the menu has come back.
    if (!Shown(ResetQuestion.get())) return;
    Show(ResetQuestion.get(), false);
    // Starting over opens on the first page, where level 1 is; a stored later page is all locked.
    preferences().setInt("CurrentPage", 0);
    (*Utils::GlobalSaveLoad::SaveLoad).DestroySave();
}

void MenuDialogs::OpenPicker() {
    if (anyAsked()) return;
    if (auto* picker = findOneOf<InstrumentsGetter>()) callOperation(*picker, "Appear");
}

void MenuDialogs::Back() {
    if (anyAsked()) {
        Cancel();
        return;
    }
    // The picker's message popup sits over the picker: it goes first, and the picker stays.
    if (auto* messages = findOneOf<CanvasHelper>()) {
        SceneObject* popup = messages->Helper.get();
        if (popup && popup->activeInHierarchy()) {
            popup->setActive(false);
            return;
        }
    }
    if (auto* picker = findOneOf<InstrumentsGetter>(); picker && Shown(&picker->object())) {
        // By name, so the menu still builds and runs against a picker without the operation.
        callOperation(*picker, "DisAppear");
        return;
    }
    AskQuit();
}

}  // namespace Assets::Scripts::MainMenu
