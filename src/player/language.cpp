#include "player/language.h"

#include "engine/core/log.h"
#include "engine/storage/preferences.h"
#include "engine/ui/messages.h"

namespace echoband {

using namespace platform;

namespace {

// Where the catalogs are, for a change of language after the start.
std::string g_localeDir;

void choose(const std::string& code) {
    std::string error;
    if (!setLanguage(code, g_localeDir, &error)) log(error + "; the game plays in English");
}

}  // namespace

std::string storedLanguage(Runtime& rt) {
    const int k = rt.preferences().getInt(kLanguageKey, 0);
    const auto& all = languages();
    return k >= 1 && k <= static_cast<int>(all.size()) ? all[static_cast<size_t>(k - 1)].code : "";
}

void startLanguage(Runtime& rt, const std::string& localeDir, const std::string& commandLine) {
    g_localeDir = localeDir;
    if (!commandLine.empty()) {
        // "de_DE" and "pt-BR" name the languages they mean; only an unknown one is refused.
        const std::string code = matchLanguage(commandLine);
        if (code.empty()) {
            std::string known;
            for (const Language& l : languages())
                known += std::string(known.empty() ? "" : ", ") + l.code;
            log("--lang: no language \"" + commandLine + "\" (the game has " + known +
                "); the game plays in English");
            choose("en");
            return;
        }
        choose(code);
        return;
    }
    const std::string stored = storedLanguage(rt);
    if (stored.empty() && rt.preferences().hasKey(kLanguageKey))
        log("preferences: " + std::string(kLanguageKey) + " = " +
            std::to_string(rt.preferences().getInt(kLanguageKey, 0)) +
            " names no language; the game follows the system's");
    choose(stored.empty() ? systemLanguage() : stored);
}

void LanguageSwitch::onStart() {
    if (Text* label = Label.get()) {
        for (const Language& l : languages())
            if (currentLanguage() == l.code) label->text = l.tag;
    }
}

void LanguageSwitch::Next() {
    Runtime& rt = runtime();
    const auto& all = languages();
    size_t at = 0;
    while (at < all.size() && currentLanguage() != all[at].code) ++at;
    const size_t next = (at + 1) % all.size();
    rt.preferences().setInt(kLanguageKey, static_cast<int>(next) + 1);
    choose(all[next].code);
    // Texts are looked up when a scene is built, so the scene is built again in the new language.
    rt.loadScene(rt.activeSceneIndex());
}

}  // namespace echoband
