/*
 * Lets the player page through instrument templates, fly copies of them into a row of slots and
 * open free play with the filled ones. onStart collects the templates, and the first Appear builds
 * the row; until then adding does nothing. Instruments holds a template index per slot, or -1 when
 * empty, and its indices match the row's blocks, whose extra last block stands for the next slot.
 * Adding and removing change that list first and animate afterwards in sequences, so Appear and
 * DisAppear can stop these and settle the copies at once.
 */
#include "freeplay/instruments_getter.h"

#include <algorithm>

#include "freeplay/canvas_helper.h"
#include "freeplay/getter_non_game.h"
#include "engine/core/log.h"
#include "engine/ui/messages.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;

namespace {

constexpr Vec2 kBlockSize{60, 35};
constexpr Color kNextSlotTint{0.4f, 0.4f, 0.4f, 0.7f};
// The slot row fills the Cntr rectangle in rows of blocks kBlockGap apart, drawn at most
// kSlotScaleMax and at least kSlotScaleMin times their size; what would need smaller blocks is
// not built.
constexpr float kBlockGap = 6;
constexpr float kSlotScaleMax = 1.9f;
constexpr float kSlotScaleMin = 0.8f;

// Blocks of the given scale that fit along a length.
long long blocksAlong(float length, float block, float scale) {
    // n blocks need n - 1 gaps, so one gap is added to the length before dividing. A length of 400
    // at scale 0.8 gives (500 + 6) / 66, so 7 blocks of width 60.
    return std::max(0LL,
                    static_cast<long long>((length / scale + kBlockGap) / (block + kBlockGap)));
}

// Moves obj so that its pivot lies on a world point, z set to 0.
void placeAt(SceneObject& obj, Vec2 world) {
    Vec2 local = obj.parent() ? obj.parent()->worldMatrix().inverse().apply(world) : world;
    obj.setLocalPosition({local.x, local.y, 0});
}

}  // namespace

long long InstrumentsGetter::LedTotal() const {
    return Availables ? Utils::LedTotal(*Availables) : 0;
}

void InstrumentsGetter::onStart() {
    _myTransform = &object();
    _groupFade = &object().component<GroupFade>();
    _lock = &object().child("Locked");
    _counter = &object().child("Cntr");
    _instrumentsPrefabs.clear();
    // Child order fixes the ids: a template's index here is what _curInstrument and Instruments
    // hold, so reordering the children changes which instrument an id means.
    for (auto& child : object().children())
        if (child->tryComponent<GroupFade>()) _instrumentsPrefabs.emplace_back(child.get());
    ShowInstrument();
}

// Opacity shows the template; input goes with it, so a hidden template's widgets, stacked over
// the shown one, take no touches.
static void ShowTemplate(SceneObject& t, bool shown) {
    GroupFade& fade = t.component<GroupFade>();
    fade.alpha = shown ? 1.f : 0.f;
    fade.interactable = fade.catchesInput = shown;
}

SceneObject& InstrumentsGetter::ShownTemplate() const {
    if (_curInstrument < 0 || _curInstrument >= static_cast<int>(_instrumentsPrefabs.size()))
        throw MissingPart(object().path() + ": no instrument template " +
                          std::to_string(_curInstrument));
    return *_instrumentsPrefabs[static_cast<size_t>(_curInstrument)];
}

void InstrumentsGetter::ShowInstrument() {
    for (auto& t : _instrumentsPrefabs) ShowTemplate(*t, false);
    SceneObject& shown = ShownTemplate();
    ShowTemplate(shown, true);
    // Template 0 needs no leds and each later one InstrumentsMultiplier more; the cast comes first
    // so that the product is computed in the wider type.
    const long long needed = static_cast<long long>(_curInstrument) * InstrumentsMultiplier;
    _locked = LedTotal() < needed;
    SceneObject& lock = *_lock;
    lock.setActive(_locked);
    lock.setSize({shown.size().x + 40, lock.size().y});
    lock.child("Text").component<Text>().text =
        tr("{n} leds needed", {{"n", std::to_string(needed - LedTotal())}});
}

void InstrumentsGetter::Right() {
    if (_curInstrument < static_cast<int>(_instrumentsPrefabs.size()) - 1) {
        ++_curInstrument;
        ShowInstrument();
    }
}

void InstrumentsGetter::Left() {
    if (_curInstrument > 0) {
        --_curInstrument;
        ShowInstrument();
    }
}

void InstrumentsGetter::Message(const std::string& msg) {
    requireOneOf<CanvasHelper>().RecieveMassage(msg);
}

void InstrumentsGetter::AddInstrument() {
    if (_handedOver) return;
    const long long needed = static_cast<long long>(_curInstrument) * InstrumentsMultiplier;
    if (LedTotal() >= needed)
        startSequence(AddCurrentInstrument());
    else
        Message(tr("You need {n} more leds.", {{"n", std::to_string(needed - LedTotal())}}));
}

Sequence InstrumentsGetter::AddCurrentInstrument() {
    SceneObject& row = *_counter;
    const int S = row.childCount() - 1;
    if (S < 1) co_return;  // no slot row yet: the picker is used before its first Appear
    // The first empty slot wins. In a full row the slot after the last one filled is replaced,
    // wrapping round: with 3 slots and _cntr at 3, slot 0 is next, and _cntr becomes 1.
    auto empty = std::find(Instruments.begin(), Instruments.end(), -1);
    const int slot =
        empty != Instruments.end() ? static_cast<int>(empty - Instruments.begin()) : _cntr % S;
    if (slot >= static_cast<int>(Instruments.size())) co_return;
    _cntr = slot;

    SceneObject& shownTemplate = ShownTemplate();
    SceneObject& made = runtime().instantiate(shownTemplate, shownTemplate.parent(), true);
    Ref<SceneObject> copy = &made;
    Ref<SceneObject> block = row.childAt(slot);
    // DestroyChild picks the block's child 0 and writes -1 to the slot, so it has to get that far
    // before the new copy joins the block and the slot takes its id.
    if (block->childCount() > 0) startSequence(DestroyChild(slot));
    made.setParent(block.get(), true);
    // Touches pass through the copy to the block beneath, whose hook removes the instrument.
    made.component<GroupFade>().catchesInput = false;
    // A slot's thumbnail reads by its shape; its name would be a few units tall.
    if (SceneObject* name = made.findChild("Label")) name->setActive(false);
    Instruments[static_cast<size_t>(slot)] = _curInstrument;
    _cntr = slot + 1;
    const Vec2 size = made.size();
    // The tighter side decides, and a tenth is left as margin: a 300 by 200 template gets 0.9 *
    // min(0.2, 0.175) = 0.1575.
    const float s = 0.9f * std::min(kBlockSize.x / size.x, kBlockSize.y / size.y);
    _arriving.push_back({copy, block, s});
    float timer = 0;
    do {
        SceneObject* c = copy.get();
        SceneObject* b = block.get();
        if (!c || !b) co_return;
        timer += frameTime();
        // The scale blends from its current value, so it closes in faster than the position: after
        // steps at timer 0.1 and 0.2 it has 0.9 * 0.8 = 72% of its way left, the position 80%.
        c->setLocalScale(lerp(c->localScale(), Vec3{s, s, s}, timer));
        // The flight starts from whichever template is shown now, so paging moves its start.
        const Vec2 from = ShownTemplate().worldPosition().xy();
        placeAt(*c, lerp(from, b->worldPosition().xy(), timer));
        co_await nextFrame();
    } while (timer < 1);
    std::erase_if(_arriving, [&](const Flight& f) { return f.copy == copy; });
}

void InstrumentsGetter::RemoveInstrument(int id) {
    if (_handedOver) return;
    if (id < 0 || id >= static_cast<int>(Instruments.size())) return;
    SceneObject* block = _counter->childAt(id);
    if (block->childCount() > 0) startSequence(DestroyChild(id));
}

Sequence InstrumentsGetter::DestroyChild(int id) {
    Ref<SceneObject> leaving = _counter->childAt(id)->childAt(0);
    const Vec2 p0 = leaving->worldPosition().xy();
    // Leaving the block at once makes it empty: a second tap finds nothing to remove, and a new
    // copy can move in while this one still flies off.
    leaving->setParent(_counter->parent(), true);
    _leaving.push_back(leaving);
    float timer = 0;
    if (id >= 0 && id < static_cast<int>(Instruments.size()))
        Instruments[static_cast<size_t>(id)] = -1;
    for (;;) {
        SceneObject* c = leaving.get();
        if (!c) co_return;
        if (timer >= 1) {
            std::erase(_leaving, leaving);
            runtime().destroy(*c);
            co_return;
        }
        timer += frameTime();
        c->setLocalScale(lerp(c->localScale(), c->localScale() * 0.9f, timer));
        // The goal is 400 units along the copy's own y axis from where it is now, so it keeps
        // moving ahead of the copy.
        placeAt(*c, lerp(p0, c->localToWorld({0, 400}), timer));
        co_await nextFrame();
    }
}

long long InstrumentsGetter::SlotBlocksShown() const {
    const Vec2 area = _counter->size();
    return blocksAlong(area.x, kBlockSize.x, kSlotScaleMin) *
           blocksAlong(area.y, kBlockSize.y, kSlotScaleMin);
}

void InstrumentsGetter::SetCounter() {
    // With 60 leds per slot, 130 leds give q = 2: three slots, and a fourth block that asks for 3
    // * 60 - 130 = 50 more.
    const long long q = LedTotal() / SlotMultiplier;
    // One slot, plus one per 60 leds, and the next slot's block; a damaged record's huge ranks
    // must not build more than the card can show.
    long long slots = std::max(0LL, q + 1);
    const long long room = SlotBlocksShown();
    if (slots + 1 > room) {
        // One block of the room is kept for the last one: room for 21 blocks allows 20 slots.
        const long long shown = std::max(0LL, room - 1);
        log("picker: " + std::to_string(slots) + " slots for " + std::to_string(LedTotal()) +
            " leds; the card shows " + std::to_string(shown));
        slots = shown;
    }
    SceneObject& row = *_counter;
    for (long long k = 0; k <= slots; ++k) {
        SceneObject& block = runtime().createObject("Image");
        block.addComponent<Image>().sprite = Block;
        block.setSize(kBlockSize);
        block.setParent(&row, false);
        if (k < slots) {
            Ref<InstrumentsGetter> self = this;
            const int slot = static_cast<int>(k);
            block.addComponent<PointerHook>().add(PointerHook::Event::PointerDown, [self, slot] {
                if (InstrumentsGetter* g = self.get()) g->RemoveInstrument(slot);
            });
        } else {
            SetLastImage(block, q + 1);
            // A capped row has no next slot to earn: its block shows no number of leds.
            if (slots < q + 1) {
                block.child("Text").component<Text>().text.clear();
                block.child("Led").setActive(false);
            }
        }
    }
    _cntrSet = true;
    for (int i = 0; i < row.childCount() - 1; ++i) Instruments.push_back(-1);
    LayOutSlots();
}

void InstrumentsGetter::afterFrame() {
    if (!_cntrSet || !_counter) return;
    const Vec2 area = _counter->size();
    if (area.x != _slotArea.x || area.y != _slotArea.y) LayOutSlots();
}

void InstrumentsGetter::LayOutSlots() {
    SceneObject& row = *_counter;
    const int n = row.childCount();
    const Vec2 area = row.size();
    _slotArea = area;
    if (n == 0) return;
    const float cellX = kBlockSize.x + kBlockGap, cellY = kBlockSize.y + kBlockGap;
    // The number of rows that lets the blocks be drawn largest; fewer rows on a tie.
    int rows = 1;
    float scale = 0;
    // Ten blocks in 400 by 100: one row allows scale 0.61, two rows of 5 allow 1.23, three rows of
    // at most 4 allow 0.85, so two rows win.
    for (int r = 1; r <= n; ++r) {
        const int perRow = (n + r - 1) / r;
        const float s = std::min({kSlotScaleMax, area.x / (perRow * cellX - kBlockGap),
                                  area.y / (r * cellY - kBlockGap)});
        if (s > scale + 1e-4f) {
            scale = s;
            rows = r;
        }
        // Even at the smallest scale r rows are taller than the area here, and more rows would
        // only be taller still.
        if (r * cellY * kSlotScaleMin > area.y + kBlockGap * kSlotScaleMin) break;
    }
    const int perRow = (n + rows - 1) / rows;
    for (int k = 0; k < n; ++k) {
        SceneObject& block = *row.childAt(k);
        const int r = k / perRow, c = k % perRow;
        // A short last row is centred on its own: 7 blocks in two rows give 4 and 3, at offsets of
        // -1.5 to 1.5 and -1 to 1 cells.
        const int inRow = std::min(perRow, n - r * perRow);
        block.transform().anchorMin = block.transform().anchorMax = {0.5f, 0.5f};
        block.transform().pivot = {0.5f, 0.5f};
        block.setAnchoredPosition(
            {(c - (inRow - 1) / 2.f) * cellX * scale, ((rows - 1) / 2.f - r) * cellY * scale});
        block.setLocalScale({scale, scale, scale});
    }
}

void InstrumentsGetter::SetLastImage(SceneObject& block, long long i) {
    SceneObject& lock = *_lock;
    block.component<Image>().color = kNextSlotTint;

    SceneObject& label = runtime().createObject("Text");
    label.setParent(&block, false);
    Text& text = label.addComponent<Text>();
    text.text = " " + std::to_string(i * SlotMultiplier - LedTotal());
    // Weight and icon are borrowed from the lock, whose first child must carry a Text and whose
    // second an Image.
    text.bold = lock.childAt(0)->component<Text>().bold;
    text.fontSize = 21;
    // A row of many slots is scaled down; the count stays as readable as the card's other texts.
    text.leastSize = 34;
    text.alignment = TextAlign::MiddleCenter;
    text.color = kLit;
    // The label's right edge and the icon's left edge meet at one point, so a longer number grows
    // away from the icon.
    label.transform().pivot = {1, 0.5f};
    label.setAnchoredPosition({0, 0});
    label.setSize(text.preferredSize());

    SceneObject& led = runtime().createObject("Led");
    led.setParent(&block, false);
    Image& icon = led.addComponent<Image>();
    icon.sprite = lock.childAt(1)->component<Image>().sprite;
    icon.color = kLit;
    led.setSize({25, 25});
    led.transform().pivot = {0, 0.5f};
    led.setAnchoredPosition({0, 0});
}

void InstrumentsGetter::Appear() {
    if (!_cntrSet) SetCounter();
    // The order matters: EndFlights finishes the flights stopped here, and the new fade starts
    // last because stopAllSequences would end it too. An older fade stops as well, so two never
    // pull the opacity in opposite directions.
    stopAllSequences();
    EndFlights();
    startSequence(ChangeAppearance(true));
}

void InstrumentsGetter::DisAppear() {
    stopAllSequences();
    EndFlights();
    startSequence(ChangeAppearance(false));
}

void InstrumentsGetter::EndFlights() {
    for (const Flight& f : _arriving) {
        SceneObject* c = f.copy.get();
        SceneObject* b = f.block.get();
        if (!c || !b || c->parent() != b) continue;  // replaced since: it is leaving
        // A copy still in its block lands at once, at the scale and place its flight was heading
        // for.
        c->setLocalScale({f.scale, f.scale, f.scale});
        placeAt(*c, b->worldPosition().xy());
    }
    _arriving.clear();
    for (const Ref<SceneObject>& leaving : _leaving)
        if (SceneObject* c = leaving.get()) runtime().destroy(*c);
    _leaving.clear();
}

Sequence InstrumentsGetter::ChangeAppearance(bool b) {
    for (;;) {
        GroupFade& group = *_groupFade;
        if (b && group.alpha < 1) {
            // At three per second a full fade takes a third of a second, and one turned round
            // half-way takes half that.
            group.alpha = std::min(1.f, group.alpha + 3 * frameTime());
        } else if (!b && group.alpha > 0) {
            group.alpha = std::max(0.f, group.alpha - 3 * frameTime());
        } else {
            group.interactable = b;
            group.catchesInput = b;
            co_return;
        }
        co_await nextFrame();
    }
}

void InstrumentsGetter::OpenNonGame() {
    if (std::none_of(Instruments.begin(), Instruments.end(), [](int id) { return id >= 0; })) {
        Message(tr("Add at least one instrument."));
        return;
    }
    // A loader still loading already carries the row; a second one would build it twice.
    if (findOneOf<GetterNonGame>()) {
        log("free play: already opening; the second request is ignored");
        return;
    }
    // Closes the gaps, so {2, -1, 0} becomes {2, 0}. List indices may no longer match the blocks
    // after this, so _handedOver makes AddInstrument and RemoveInstrument return early from here
    // on.
    std::erase_if(Instruments, [](int id) { return id < 0; });
    _handedOver = true;
    GetterNonGame::Open(runtime(), Instruments);
}

}  // namespace Assets::Scripts::MainMenu
