#pragma once
// The instrument picker of the menu: shows one instrument template at a time, puts the shown one
// into a row of slots and opens free play with the instruments in the slots. The level pages hand
// it the progress record's ranks list; it reads only the list's sum (the led total), which
// unlocks instruments (40 leds per id) and slots (one more per 60 leds).
#include <memory>
#include <vector>

#include "engine/ui/ui.h"
#include "progress/player_progress.h"

namespace Assets::Scripts::MainMenu {

class InstrumentsGetter : public platform::Component {
public:
    platform::Sprite Block;  // every block of the slot row
    // One entry per slot, left to right: the instrument id in it, or -1 when empty.
    std::vector<int> Instruments;
    // The record's ranks list itself, shared with the level pages that loaded it; never written.
    std::shared_ptr<const Utils::IntList> Availables = std::make_shared<Utils::IntList>();

    std::vector<platform::Ref<platform::SceneObject>> _instrumentsPrefabs;
    int _curInstrument = 0;
    bool _locked = false;
    bool _cntrSet = false;
    platform::SceneObject* _myTransform = nullptr;
    platform::Ref<platform::SceneObject> _counter;
    platform::Ref<platform::GroupFade> _groupFade;
    platform::Ref<platform::SceneObject> _lock;
    static constexpr int InstrumentsMultiplier = 40;
    static constexpr int SlotMultiplier = 60;
    int _cntr = 0;
    // Set once the instruments are handed to a loader: the list has lost its empty slots, so the
    // slots no longer match it and adds and removals stop.
    bool _handedOver = false;
    // Copies flying into their slots and copies rising out of them: a fade stops the flights,
    // and these are ended with it, so the slot row always shows what it holds.
    struct Flight {
        platform::Ref<platform::SceneObject> copy, block;
        float scale = 1;
    };
    std::vector<Flight> _arriving;
    std::vector<platform::Ref<platform::SceneObject>> _leaving;

    void onStart() override;
    // Lays the slot row out again when its rectangle changed (the screen turned).
    void afterFrame() override;

    void Right();
    void Left();
    void AddInstrument();
    void Appear();
    void DisAppear();
    void OpenNonGame();
    void RemoveInstrument(int id);

    // The led total: the sum of Availables in 64 bits, computed afresh on every use.
    long long LedTotal() const;
    // The most blocks (slots and the next slot's) the slot row has room for.
    long long SlotBlocksShown() const;

private:
    platform::SceneObject& ShownTemplate() const;
    void ShowInstrument();
    // Puts every arriving copy on its slot at its full scale and removes every leaving one.
    void EndFlights();
    void SetCounter();
    void SetLastImage(platform::SceneObject& block, long long i);
    // Places the blocks in rows that fit the Cntr rectangle, as large as they fit.
    void LayOutSlots();
    platform::Vec2 _slotArea{-1, -1};  // the Cntr size the slot row was last laid out for
    platform::Sequence AddCurrentInstrument();
    platform::Sequence DestroyChild(int id);
    platform::Sequence ChangeAppearance(bool b);
    void Message(const std::string& msg);

public:
    static void describe(auto& d) {
        d.name("InstrumentsGetter");
        ECHO_FIELD(d, Block);
        // Filled by the picker, or handed over by the level pages at their start.
        ECHO_STATE(d, Instruments);
        ECHO_STATE(d, Availables);
        ECHO_STATE(d, _instrumentsPrefabs);
        ECHO_STATE(d, _curInstrument);
        ECHO_STATE(d, _locked);
        ECHO_STATE(d, _cntrSet);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _counter);
        ECHO_STATE(d, _groupFade);
        ECHO_STATE(d, _lock);
        ECHO_STATE(d, _cntr);
        ECHO_STATE(d, _handedOver);
        ECHO_STATE(d, _slotArea);
        ECHO_STATE(d, _arriving);
        ECHO_STATE(d, _leaving);
        ECHO_OPERATION(d, Right);
        ECHO_OPERATION(d, Left);
        ECHO_OPERATION(d, AddInstrument);
        ECHO_OPERATION(d, Appear);
        ECHO_OPERATION(d, DisAppear);
        ECHO_OPERATION(d, OpenNonGame);
        ECHO_OPERATION(d, RemoveInstrument);
    }
};

}  // namespace Assets::Scripts::MainMenu
