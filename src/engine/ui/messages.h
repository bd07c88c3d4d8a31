#pragma once
// The player's language. Texts a player reads are written in English in the scene files and the
// code, and looked up in a message catalog compiled from po/<language>.po (a GNU .mo file, read
// here so that the browser needs no libintl). Look-ups happen when scenes are built or a text is
// made, never each frame; a text missing from the catalog stays English.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

struct Language {
    const char* code;  // the catalog's name: po/<code>.po, <locale dir>/<code>.mo
    const char* name;  // the language's own name for itself
    const char* tag;   // the short label of the menu's language control
};

// Every language the game ships, English first. A stored choice is a language's place in this
// list plus one, so new languages go at the end.
const std::vector<Language>& languages();
// The shipped language for a locale name or language tag ("de_DE.UTF-8", "pt-BR", "ru"),
// or "" when none matches. "C" and "POSIX" are English.
std::string matchLanguage(std::string_view wanted);
// The first shipped language of a priority list separated by ':' or ',' (LANGUAGE, the
// browser's navigator.languages), or "" when none matches.
std::string matchLanguageList(std::string_view list);
// The system's language, as gettext would choose it: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG.
// English when nothing names a shipped language.
std::string systemLanguage();

class MessageCatalog {
public:
    // Reads a compiled catalog; false with a reason when the file is unreadable or damaged.
    bool read(const std::string& path, std::string* error);
    bool parse(std::string_view bytes, std::string* error);
    // The translation of english, or null when the catalog has none.
    const std::string* find(std::string_view english) const;
    std::size_t size() const { return messages_.size(); }
    // Every English text with its translation, for the tests that check what is shown.
    const auto& entries() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> messages_;
};

// Chooses the language of the texts built from now on ("en" needs no catalog). A language that
// is not shipped, or whose catalog cannot be read, leaves English with a reason.
bool setLanguage(const std::string& code, const std::string& localeDir, std::string* error);
const std::string& currentLanguage();
// Counts the changes of language, so that what was built in another language is built again.
int languageGeneration();

// The player's text for english in the current language.
std::string tr(std::string_view english);
// The same, with each "{name}" of the message filled in by its value, so that a sentence
// around a number keeps its own word order in every language.
std::string tr(std::string_view english,
               std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace platform
