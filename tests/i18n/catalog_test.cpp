// The message catalogs: the game's reader of compiled .mo files, the choice of language from the
// system, the command line and the stored preference, and texts with a number in their middle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/build_paths.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/storage/files.h"
#include "engine/ui/messages.h"
#include "player/language.h"

namespace test {
namespace {

using namespace platform;

// A compiled catalog as msgfmt writes it: header, two tables of (length, offset), the strings.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& messages) {
    // For one message the strings start at byte 44: a 28-byte header, then 8 bytes per text in
    // each of the two tables. The zero fill also covers the header fields not set below.
    const uint32_t n = static_cast<uint32_t>(messages.size());
    std::string out(28 + 16 * n, '\0');
    // Writes in the machine's own byte order. It indexes out afresh on each call because appending
    // strings may move the buffer.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    put(0, 0x950412de);
    put(8, n);
    put(12, 28);
    put(16, 28 + 8 * n);
    for (uint32_t i = 0; i < n; ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::string& s = side == 0 ? messages[i].first : messages[i].second;
            // The table of originals comes first and the table of translations right after it.
            // With n = 2, the translation of message 1 has its entry at 28 + 16 + 8 = 52. The
            // length leaves out the terminating NUL.
            put(28 + 8 * n * side + 8 * i, static_cast<uint32_t>(s.size()));
            // Must run before the append, while the size of out is still the offset where this
            // string will begin.
            put(28 + 8 * n * side + 8 * i + 4, static_cast<uint32_t>(out.size()));
            out += s;
            out += '\0';
        }
    }
    return out;
}

// Each test leaves the game in English, as the others expect it.
class Messages : public ::testing::Test {
protected:
    // GoogleTest runs this even after a failed ASSERT, so a test that stops halfway does not pass
    // its language on to the next one.
    void TearDown() override { setLanguage("en", platform::buildLocaleDir(), nullptr); }
};

TEST_F(Messages, ACatalogTranslatesItsTextsAndSkipsItsHeader) {
    MessageCatalog c;
    std::string error;
    // The originals here are not in sorted order, so this lookup must work whatever order the file
    // lists them in.
    ASSERT_TRUE(c.parse(moFile({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                {"Play", "Spielen"},
                                {"Level {n}", "Уровень {n}"},
                                {"Untranslated", ""}}),
                        &error))
        << error;
    // Four messages go in and two count: neither the header under the empty text nor the text with
    // an empty translation becomes an entry.
    EXPECT_EQ(c.size(), 2u);
    ASSERT_NE(c.find("Play"), nullptr);
    EXPECT_EQ(*c.find("Play"), "Spielen");
    EXPECT_EQ(*c.find("Level {n}"), "Уровень {n}");
    EXPECT_EQ(c.find(""), nullptr);
    EXPECT_EQ(c.find("Untranslated"), nullptr);  // stays English
}

TEST_F(Messages, ADamagedCatalogIsRefusedWithAReason) {
    // This catalog is 57 bytes long: 44 of header and tables, 5 for "Play" and 8 for "Spielen",
    // each with its NUL. The damage below is placed by these offsets.
    const std::string good = moFile({{"Play", "Spielen"}});
    auto cut = [&](size_t n) { return good.substr(0, n); };
    std::string badMagic = good;
    badMagic[0] = 'x';
    std::string tablePastEnd = good;
    const uint32_t far = 1u << 30;
    // Byte 12 holds the offset of the table of originals.
    std::memcpy(&tablePastEnd[12], &far, 4);
    std::string stringPastEnd = good;
    // Byte 28 starts the first original's entry, length first, so its offset is 4 bytes further
    // on.
    std::memcpy(&stringPastEnd[28 + 4], &far, 4);
    std::string hugeCount = good;
    // A size worked out in 32 bits would wrap: 28 + 8 * 0xffffffff comes to 20, which looks well
    // inside the file. The refusal therefore depends on a bounds check that does not overflow.
    const uint32_t many = 0xffffffffu;
    std::memcpy(&hugeCount[8], &many, 4);
    // Both lengths and offsets still lie inside the file here, so only a check of the terminator
    // itself can refuse it.
    std::string noEnd = good;
    noEnd.back() = 'x';  // the last string loses its terminating NUL
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "too short"},
        {"cut in its header", cut(20), "too short"},
        {"not a catalog", badMagic, "not a compiled message catalog"},
        {"a table past the end", tablePastEnd, "past its end"},
        {"a count past the end", hugeCount, "past its end"},
        {"a string past the end", stringPastEnd, "past the end"},
        {"cut in its strings", cut(good.size() - 3), "past the end"},
        {"a string without its end", noEnd, "past the end"},
    };
    for (const auto& c : cases) {
        MessageCatalog m;
        std::string error;
        EXPECT_FALSE(m.parse(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // In the cases that damage only the second string, "Play" is still readable, yet no
        // partial entry may stay behind after the refusal.
        EXPECT_EQ(m.size(), 0u) << c.what;
    }
}

TEST_F(Messages, EveryShippedLanguageLoadsAndTranslatesEveryTextOfEnglish) {
    // German's catalog names every English text; each other language has the same ones.
    MessageCatalog german;
    std::string error;
    ASSERT_TRUE(german.read(std::string(platform::buildLocaleDir()) + "/de.mo", &error)) << error;
    // Without this, an almost empty German catalog would let the loop below pass with next to
    // nothing to compare.
    ASSERT_GT(german.size(), 20u);
    for (const Language& l : languages()) {
        SCOPED_TRACE(l.code);
        ASSERT_TRUE(setLanguage(l.code, platform::buildLocaleDir(), &error)) << error;
        EXPECT_EQ(currentLanguage(), l.code);
        // English is the source text itself, so there is no catalog to compare.
        if (std::string(l.code) == "en") continue;
        MessageCatalog c;
        ASSERT_TRUE(c.read(std::string(platform::buildLocaleDir()) + "/" + l.code + ".mo", &error));
        // Compares one way only: a text that another language has and German lacks goes unnoticed
        // here.
        for (const auto& [english, _] : german.entries())
            EXPECT_NE(c.find(english), nullptr) << english;
    }
}

TEST_F(Messages, ASentenceAroundANumberKeepsEachLanguagesWordOrder) {
    const struct {
        const char* lang;
        const char* english;
        const char* shown;
    } cases[] = {
        // English stays byte for byte the text the game always showed.
        {"en", "You need {n} more leds.", "You need 37 more leds."},
        {"en", "Win level {n} first", "Win level 37 first"},
        {"en", "{n} leds needed", "37 leds needed"},
        {"de", "Win level {n} first", "Gewinne zuerst Level 37"},
        {"ru", "Level {n}", "Уровень 37"},
        {"fr", "{n} leds needed", "Leds requises\u00a0: 37"},
        // A text no catalog has stays English, its number filled in.
        {"de", "Only {n} here", "Only 37 here"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setLanguage(c.lang, platform::buildLocaleDir(), nullptr));
        EXPECT_EQ(tr(c.english, {{"n", "37"}}), c.shown) << c.lang << ": " << c.english;
    }
    // The last case left German loaded, so a catalog with a header is in use when the empty text
    // is looked up.
    EXPECT_EQ(tr(""), "");  // never the catalog's header
}

TEST_F(Messages, AnUnknownLanguageOrAMissingCatalogPlaysInEnglishAndSaysWhy) {
    std::string error;
    // Starting from German shows that the failure below really switches back to English instead of
    // finding it already set.
    ASSERT_TRUE(setLanguage("de", platform::buildLocaleDir(), &error));
    EXPECT_FALSE(setLanguage("xx", platform::buildLocaleDir(), &error));
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_NE(error.find("\"xx\""), std::string::npos) << error;
    EXPECT_NE(error.find("pt_BR"), std::string::npos) << error;  // names what there is
    EXPECT_EQ(tr("Play"), "Play");

    // "ru" is a known code, so this attempt gets past the name check and fails on the absent file,
    // whose path the error must give.
    const std::string empty = makeTempDir("echoband-locale");
    EXPECT_FALSE(setLanguage("ru", empty, &error));
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_NE(error.find(empty + "/ru.mo"), std::string::npos) << error;
    EXPECT_EQ(tr("Play"), "Play");
}

TEST_F(Messages, LocaleNamesAndLanguageTagsFindTheShippedLanguage) {
    // Region, codeset and modifier do not prevent a match, and pt_PT settles for the one
    // Portuguese there is. An empty result means no match, unlike "C" and "POSIX", which count as
    // English.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"de", "de"},       {"de_AT@euro", "de"},
        {"fr_CA.UTF-8", "fr"}, {"es-419", "es"},   {"pt-BR", "pt_BR"},
        {"pt_BR", "pt_BR"},    {"pt_PT", "pt_BR"}, {"ru_RU.KOI8-R", "ru"},
        {"en_GB", "en"},       {"C", "en"},        {"POSIX", "en"},
        {"C.UTF-8", "en"},     {"ja_JP", ""},      {"", ""},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(matchLanguage(name), code) << name;
    // The first entry that is shipped wins, not the best known: ja and ko are passed over, and
    // ru_RU comes before de.
    EXPECT_EQ(matchLanguageList("ja:ko:ru_RU:de"), "ru");
    EXPECT_EQ(matchLanguageList("ja-JP,pt-BR,en"), "pt_BR");  // navigator.languages
    EXPECT_EQ(matchLanguageList("ja"), "");
}

TEST_F(Messages, TheSystemsLanguageFollowsGettextsOrderOfVariables) {
    // An empty string stands for a variable that is not set.
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* want;
    } cases[] = {
        {"", "", "", "", "en"},
        {"", "", "", "de_DE.UTF-8", "de"},
        {"", "", "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
        {"", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "ru"},
        {"ja:es", "", "", "de_DE.UTF-8", "es"},
        {"ja", "", "", "de_DE.UTF-8", "de"},
        {"es", "", "", "C", "en"},  // LANGUAGE counts only where a locale is chosen
        {"", "", "", "ja_JP.UTF-8", "en"},
    };
    // Same order as values in the loop below, since both are read with the same index.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Keeps unset apart from set but empty, and copies the text because setenv may invalidate what
    // getenv returned.
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names)
        saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
    for (const auto& c : cases) {
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (*values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        // With LANGUAGE "ja" and LANG "de_DE.UTF-8" the list matches nothing, so the locale
        // decides and gives "de". An EXPECT lets the loop run on to the restoring code below.
        EXPECT_EQ(systemLanguage(), c.want)
            << c.language << " | " << c.lcAll << " | " << c.lcMessages << " | " << c.lang;
    }
    for (int i = 0; i < 4; ++i) {
        if (saved[static_cast<size_t>(i)])
            setenv(names[i], saved[static_cast<size_t>(i)]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST_F(Messages, TheCommandLineThenTheStoredChoiceThenTheSystemChooseTheLanguage) {
    std::vector<std::string> lines;
    // The sink writes into the local lines, so the old sink has to be back before that vector goes
    // away.
    LogSink old = setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    const std::optional<std::string> lang =
        std::getenv("LANG") ? std::optional<std::string>(std::getenv("LANG")) : std::nullopt;
    // French differs from the stored Russian, from the command line's languages and from the
    // English fallback, so each result shows which source won.
    setenv("LANG", "fr_FR.UTF-8", 1);
    // These three outrank LANG and would hide the French set above.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    // Stored values count the languages from 1, so 6 is Russian, the last of the six.
    const struct {
        const char* what;
        int stored;  // 0: no key, as in every preference file from before the choice
        const char* commandLine;
        const char* want;
        const char* logged;
    } cases[] = {
        {"an old preference file follows the system", 0, "", "fr", nullptr},
        {"the menu's choice", 6, "", "ru", nullptr},
        {"--lang over the menu's choice", 6, "de", "de", nullptr},
        {"--lang with a locale name", 0, "pt_BR.UTF-8", "pt_BR", nullptr},
        {"a bad --lang", 6, "klingon", "en",
         "--lang: no language \"klingon\" (the game has en, de, fr, es, pt_BR, ru); the game "
         "plays in English"},
        {"a stored value out of range", 99, "", "fr", "Language = 99 names no language"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        Stage st;
        Runtime& rt = st.runtime();
        // Zero is not written, so the key stays absent and the closing check reads its own default
        // of 0.
        if (c.stored) rt.preferences().setInt(echoband::kLanguageKey, c.stored);
        // The two bad inputs end differently: an unknown --lang gives English even though Russian
        // is stored, while a stored 99 is passed over and the system's French is used.
        echoband::startLanguage(rt, platform::buildLocaleDir(), c.commandLine);
        EXPECT_EQ(currentLanguage(), c.want);
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        } else {
            // The message is evaluated only when the check fails, and then lines has a first
            // element.
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
        // A run never writes a choice the player did not make.
        EXPECT_EQ(rt.preferences().getInt(echoband::kLanguageKey, 0), c.stored);
    }
    if (lang)
        setenv("LANG", lang->c_str(), 1);
    else
        unsetenv("LANG");
    setLogSink(std::move(old));
}

}  // namespace
}  // namespace test
