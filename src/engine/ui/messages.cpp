/*
 * Picks the player's language from a locale name or the environment, loads its compiled message
 * catalog and turns English texts into that language. One catalog, language code and generation
 * count are shared by the whole program; setLanguage changes them together, and tr reads the
 * catalog. A catalog is parsed into a separate object first and replaces the shared one only when
 * it is whole. Every failure ends in English with an empty catalog, where each text comes back as
 * it was written.
 */
#include "engine/ui/messages.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/storage/files.h"

namespace platform {

namespace {

// A catalog holds the game's few hundred texts; anything larger is not one of ours.
constexpr std::size_t kMaxCatalogBytes = 1 << 20;
// The first word of a GNU .mo file. Its bytes appear reversed when the file was written in the
// other byte order.
constexpr uint32_t kMagic = 0x950412de;

// Stays empty while the language is English, so look-ups miss and tr returns its argument.
MessageCatalog g_catalog;
std::string g_language = "en";
int g_generation = 0;

// The cast to unsigned char matters: tolower is undefined for negative values, which UTF-8 bytes
// can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"en", "English", "EN"},
        {"de", "Deutsch", "DE"},
        {"fr", "Français", "FR"},
        {"es", "Español", "ES"},
        {"pt_BR", "Português (Brasil)", "PT"},
        {"ru", "Русский", "RU"},
    };
    return all;
}

// An exact code wins over a shared primary part, wherever it stands in the list. "de_AT" equals no
// code, so its primary part "de" picks "de".
std::string matchLanguage(std::string_view wanted) {
    // "de_DE.UTF-8@euro" -> "de_de"; "pt-BR" -> "pt_br".
    std::string w = lower(wanted.substr(0, wanted.find_first_of(".@")));
    for (char& c : w)
        if (c == '-') c = '_';
    if (w.empty()) return "";
    if (w == "c" || w == "posix") return "en";
    const std::string primary = w.substr(0, w.find('_'));
    std::string byPrimary;
    for (const Language& l : languages()) {
        const std::string code = lower(l.code);
        if (code == w) return l.code;
        // Portuguese of any country reads the Brazilian catalog better than English.
        if (byPrimary.empty() && code.substr(0, code.find('_')) == primary) byPrimary = l.code;
    }
    return byPrimary;
}

// Tries the entries from left to right: in "xx:de" the first matches nothing, start moves to 3 and
// "de" is returned. Empty entries match nothing and are passed over.
std::string matchLanguageList(std::string_view list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(":,", start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view one = list.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        if (std::string m = matchLanguage(one); !m.empty()) return m;
        start = end + 1;
    }
    return "";
}

std::string systemLanguage() {
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    // As gettext does: LANGUAGE is a priority list, but only where a locale is chosen at all.
    std::string_view locale = env("LC_ALL");
    // The first variable that is not empty decides, even if its language is not shipped:
    // LC_ALL=ja_JP with LANG=de_DE gives English unless LANGUAGE names a match.
    if (locale.empty()) locale = env("LC_MESSAGES");
    if (locale.empty()) locale = env("LANG");
    if (!locale.empty() && locale != "C" && locale != "POSIX")
        if (std::string m = matchLanguageList(env("LANGUAGE")); !m.empty()) return m;
    if (std::string m = matchLanguage(locale); !m.empty()) return m;
    return "en";
}

// When the file cannot be read, the messages held before stay; once parse starts, they are gone.
bool MessageCatalog::read(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = readFile(path, kMaxCatalogBytes, &why);
    if (!bytes) {
        if (error) *error = why;
        return false;
    }
    return parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, error);
}

bool MessageCatalog::parse(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        messages_.clear();
        return false;
    };
    messages_.clear();
    // The header is seven 4-byte words, so the reads at offsets 8, 12 and 16 below stay inside the
    // data.
    if (bytes.size() < 28) return fail("too short for a message catalog");
    uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    const bool swap = magic != kMagic;
    if (swap && __builtin_bswap32(magic) != kMagic) return fail("not a compiled message catalog");
    // Copies the bytes because the data need not be aligned for a uint32_t. The caller must have
    // checked that four bytes remain at this offset.
    auto word = [&](std::size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return swap ? __builtin_bswap32(v) : v;
    };
    const uint32_t count = word(8), originals = word(12), translations = word(16);
    // Every table entry is 8 bytes; the tables and the strings must lie inside the file.
    auto table = [&](uint32_t at) {
        // Dividing the room left avoids the overflow that count * 8 could have. With 100 bytes and
        // a table at 28, at most 72 / 8 = 9 entries fit.
        return at <= bytes.size() && count <= (bytes.size() - at) / 8;
    };
    if (!table(originals) || !table(translations))
        return fail("its string tables run past its end");
    auto text = [&](uint32_t entry, std::string_view* out) {
        const uint32_t length = word(entry), at = word(entry + 4);
        // The length must be less than the room left, as a NUL follows each string: at offset 90
        // of 100 bytes, at most 9 characters fit.
        if (at > bytes.size() || length >= bytes.size() - at || bytes[at + length] != '\0')
            return false;
        *out = bytes.substr(at, length);
        return true;
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view english, translated;
        if (!text(originals + 8 * i, &english) || !text(translations + 8 * i, &translated))
            return fail("message " + std::to_string(i) + " runs past the end of the file");
        // The empty message is the catalog's header; plural forms are not used by the game.
        if (english.empty() || english.find('\0') != std::string_view::npos) continue;
        // An untranslated entry is left out, so find returns null and the player sees the English.
        if (translated.empty()) continue;
        messages_.emplace(std::string(english), std::string(translated));
    }
    return true;
}

// Looks up the view without building a string. The pointer is good only until the catalog is
// cleared, parsed again or replaced.
const std::string* MessageCatalog::find(std::string_view english) const {
    auto it = messages_.find(english);
    return it == messages_.end() ? nullptr : &it->second;
}

bool setLanguage(const std::string& code, const std::string& localeDir, std::string* error) {
    std::string known;
    bool shipped = false;
    for (const Language& l : languages()) {
        known += (known.empty() ? "" : ", ") + std::string(l.code);
        shipped = shipped || code == l.code;
    }
    // The generation moves only if another language was in use; failing while already in English
    // changes no text.
    auto english = [&](const std::string& why) {
        if (error) *error = why;
        if (g_language != "en") ++g_generation;
        g_language = "en";
        g_catalog.clear();
        return false;
    };
    if (!shipped) return english("no language \"" + code + "\" (the game has " + known + ")");
    if (code == g_language) return true;
    // For "en" this stays empty, and moving it into place drops the old translations.
    MessageCatalog next;
    std::string why;
    if (code != "en" && !next.read(localeDir + "/" + code + ".mo", &why))
        return english("the " + code + " texts cannot be read: " + localeDir + "/" + code +
                       ".mo: " + why);
    g_catalog = std::move(next);
    g_language = code;
    ++g_generation;
    return true;
}

const std::string& currentLanguage() {
    return g_language;
}

int languageGeneration() {
    return g_generation;
}

std::string tr(std::string_view english) {
    // The empty message names the catalog's header, never a text.
    if (english.empty()) return {};
    const std::string* t = g_catalog.find(english);
    return t ? *t : std::string(english);
}

std::string tr(std::string_view english,
               std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out = tr(english);
    for (const auto& [name, value] : values) {
        const std::string key = "{" + std::string(name) + "}";
        // The search resumes after the inserted value, so a value that contains its own
        // placeholder cannot loop forever. "{n} of {m}" with n = 3 and m = 8 becomes "3 of 8"; a
        // placeholder without a value stays as written.
        for (std::size_t at = out.find(key); at != std::string::npos;
             at = out.find(key, at + value.size()))
            out.replace(at, key.size(), value);
    }
    return out;
}

}  // namespace platform
