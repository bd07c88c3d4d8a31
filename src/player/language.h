#pragma once
// The language of the game's texts: chosen with --lang for a run, with the menu's language
// control (remembered), or else the system's; and that control.
#include <string>

#include "engine/ui/ui.h"

namespace echoband {

// The menu's choice, stored as the language's place in platform::languages() plus one; absent
// (as in every preference file from before there was a choice) follows the system.
constexpr const char* kLanguageKey = "Language";

// Sets the language at start: commandLine (--lang) if given, else the stored choice, else the
// system's. A language that is unknown or cannot be read is logged, and the game plays in English.
void startLanguage(platform::Runtime& rt, const std::string& localeDir,
                   const std::string& commandLine);
// The language the stored choice names, or "" when there is none (or it names none).
std::string storedLanguage(platform::Runtime& rt);

// A control that shows the current language's tag and steps to the next language when pressed;
// the scene is built again in it, and the choice is remembered.
class LanguageSwitch : public platform::Component {
public:
    platform::Ref<platform::Text> Label;

    void onStart() override;
    void Next();

    static void describe(auto& d) {
        d.name("LanguageSwitch");
        ECHO_FIELD(d, Label);
        ECHO_OPERATION(d, Next);
    }
};

}  // namespace echoband
