#include "menu/main_menu_controller.h"

#include <algorithm>
#include <cmath>

#include "freeplay/instruments_getter.h"
#include "menu/locked_level.h"
#include "engine/ui/animation.h"
#include "engine/core/log.h"
#include "progress/global_save_load.h"
#include "widgets/palette.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;
using Utils::GlobalSaveLoad;
using Utils::PlayerProgress;

namespace {
const Color kUnlit{0.212f, 0.251f, 0.278f, 1};
const Color kLocked{0.5f, 0.5f, 0.5f, 1};
}  // namespace

void MainMenuController::onStart() {
    (*Main).component<AnimationController>().Play("MenyIn");
    _page = &(*Levels).child("Page");
    _playerProgress =
        std::make_shared<PlayerProgress>((*GlobalSaveLoad::SaveLoad).LoadPlayerProgress());

    const Utils::IntList& ranks = _playerProgress->LevelsStars;
    const auto outside = std::count_if(ranks.begin(), ranks.end(),
                                       [](int32_t r) { return r != Utils::CountedRank(r); });
    if (outside > 0)
        log("menu: the save holds " + std::to_string(outside) +
            " ranks outside 0 to 3; they count as the nearest of 0 and 3");
    if (SceneObject* leds = findByName("LevelsLeds"))
        ShowLedTotal(*leds, Utils::LedTotal(ranks));
    else
        throw MissingPart("no object \"LevelsLeds\" in the scene");

    _curPage = preferences().getInt("CurrentPage", 0);
    // A damaged preference file must not open the menu on a page before the first, nor on one
    // past the largest level the game plays (whose numbers would overflow).
    if (_curPage < 0) _curPage = 0;
    if (_curPage > kLastPage) {
        log("menu: page " + std::to_string(_curPage) + " is past the last page; opening page " +
            std::to_string(kLastPage));
        _curPage = kLastPage;
    }

    // The menu also runs without a picker (a test scene, or a menu whose picker is not built).
    if (auto* picker = findOneOf<InstrumentsGetter>())
        picker->Availables =
            std::shared_ptr<const Utils::IntList>(_playerProgress, &_playerProgress->LevelsStars);
    SetPage();
}

void MainMenuController::ShowLedTotal(SceneObject& box, long long total) {
    Text& text = box.component<Text>();
    text.text = std::to_string(total);
    // A damaged save's many levels can add up to more digits than the box was drawn for.
    const float room = box.size().x;
    for (int tries = 0; tries < 8 && room > 0 && text.fontSize > 1; ++tries) {
        const float wide = text.preferredSize().x;
        if (wide <= room) break;
        text.fontSize *= 0.98f * room / wide;
    }
}

void MainMenuController::SetPage() {
    SceneObject& page = *_page;
    const Utils::IntList& stars = _playerProgress->LevelsStars;
    const int n = stars.Count();
    const int c = page.childCount();
    for (int k = 0; k < c; ++k) {
        SceneObject& button = *page.childAt(k);
        Button& click = button.component<Button>();
        click.removeAllClickHandlers();
        const int i = k + PageSize * _curPage;

        float cycler = 0.2f * static_cast<float>(k);
        cycler -= std::floor(cycler);
        button.component<AnimationController>().SetFloat("Cycler", cycler);

        button.childAt(0)->component<Text>().text = std::to_string(i + 1);
        const float t = static_cast<float>(k + 1) / static_cast<float>(c);
        button.component<Image>().color = Color{t, 1 - t, 0, 1};

        // The lock mark and the dimmed face sit on top of the page's colours; a locked level
        // names the level to win first when tapped.
        if (auto* lock = button.tryComponent<LockedLevel>())
            lock->Show(i - 1 < n ? 0 : NextLevel(stars));
        const int leds = button.childCount();
        const Color lit = Utils::palette(preferences()).right;
        for (int m = 1; m < leds; ++m) button.childAt(m)->component<Image>().color = kLocked;
        if (i - 1 < n) {
            const int level = i + 1;
            click.addClickHandler([this, level] { LoadLevel(level); });
            for (int m = 1; m < leds; ++m) button.childAt(m)->component<Image>().color = kUnlit;
            if (i < n)
                for (int m = 1; m < leds; ++m)
                    button.childAt(m)->component<Image>().color = m - 1 < stars[i] ? lit : kUnlit;
        }
    }
}

Sequence MainMenuController::GetPage(bool next) {
    if (next) {
        if (_curPage >= kLastPage) co_return;
        ++_curPage;
    } else {
        if (_curPage < 1) co_return;
        --_curPage;
    }
    AnimationController& turn = (*_page).component<AnimationController>();
    turn.SetTrigger(next ? "GetOut" : "GetIn");
    const float wait = turn.CurrentClipLength();
    // With no clip playing there is nothing to wait for: the new page shows at once.
    if (wait > 0) co_await seconds(wait);
    SetPage();
}

void MainMenuController::NextPage() {
    startSequence(GetPage(true));
}

void MainMenuController::PreviousPage() {
    startSequence(GetPage(false));
}

void MainMenuController::LoadLevel(int i) {
    preferences().setInt("LevelNumber", i);
    runtime().loadScene(1);
}

int MainMenuController::NextLevel(const Utils::IntList& stars) {
    // A first run's record holds a lone 0 before anything is won; a later 0 is a level won
    // with no led.
    const int n = stars.Count();
    if (n == 1 && stars[0] == 0) return 1;
    return n + 1;
}

void MainMenuController::PlayNext() {
    if (!_playerProgress) return;  // the menu's start did not get as far as loading the record
    LoadLevel(NextLevel(_playerProgress->LevelsStars));
}

void MainMenuController::QuitGame() {
    runtime().quit();
}

}  // namespace Assets::Scripts::MainMenu
