#include "app/keyboard.h"

#include <algorithm>
#include <cmath>

#include "app/game.h"
#include "engine/ui/input.h"
#include "freeplay/instruments_getter.h"
#include "freeplay/play_note_non_game.h"
#include "level/instrument_snap.h"
#include "level/play_note.h"
#include "player/key_hint.h"

namespace echoband {

using namespace platform;
using Assets::Scripts::InGameMechanics::PlayNote;
using Assets::Scripts::InGameMechanics::PlayNoteNonGame;
using Assets::Scripts::Utils::InstrumentSnap;

namespace {

struct Instrument {
    SceneObject* object = nullptr;
    const std::vector<Ref<Button>>* buttons = nullptr;
    bool level = false;  // a level's note pad, whose notes sound on pointer-down
};

// The picker's instruments are pictures to choose from: there the keys move among controls.
bool inPicker(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->tryComponent<Assets::Scripts::MainMenu::InstrumentsGetter>()) return true;
    return false;
}

// The instruments of the scene in search order, which is the row's order.
std::vector<Instrument> instruments(Runtime& rt) {
    std::vector<Instrument> out;
    for (PlayNote* p : rt.findAllOf<PlayNote>()) out.push_back({&p->object(), &p->Buttons, true});
    for (PlayNoteNonGame* p : rt.findAllOf<PlayNoteNonGame>())
        if (!inPicker(p->object())) out.push_back({&p->object(), &p->Buttons, false});
    return out;
}

bool insideInstrument(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->tryComponent<PlayNote>() || p->tryComponent<PlayNoteNonGame>()) return true;
    return false;
}

struct Box {
    float left, bottom, right, top;
    Vec2 centre() const { return {(left + right) / 2, (bottom + top) / 2}; }
};

Box boxOf(const SceneObject& o) {
    Vec2 c[4];
    o.worldCorners(c);
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vec2& p : c) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y);
        b.top = std::max(b.top, p.y);
    }
    return b;
}

bool within(const SceneObject* hit, const SceneObject& o) {
    for (; hit; hit = hit->parent())
        if (hit == &o) return true;
    return false;
}

// Whether a tap would reach o now: nothing covers it and nothing above it blocks input (a
// demonstration, a pause panel, a question). A key is a tap, so it is allowed no more.
bool reachable(Runtime& rt, const SceneObject& o) {
    if (!o.alive() || !o.activeInHierarchy()) return false;
    const Box b = boxOf(o);
    // The centre, and a point low in it: a piano's white key lies under the black ones above.
    const Vec2 points[] = {b.centre(), {b.centre().x, b.bottom + (b.top - b.bottom) * 0.15f}};
    for (const Vec2& p : points)
        if (within(rt.input().hitTest(rt.roots(), p), o)) return true;
    return false;
}

// The controls a tap could press now, outside the instruments, in reading order.
std::vector<SceneObject*> controls(Runtime& rt) {
    std::vector<SceneObject*> out;
    for (Button* b : rt.findAllOf<Button>()) {
        SceneObject& o = b->object();
        if (!b->isInteractable() || insideInstrument(o) || !reachable(rt, o)) continue;
        out.push_back(&o);
    }
    std::stable_sort(out.begin(), out.end(), [](SceneObject* a, SceneObject* b) {
        const Box ba = boxOf(*a), bb = boxOf(*b);
        // Rows from the top: a control whose centre is lower than the other's top comes later.
        if (ba.centre().y < bb.bottom) return false;
        if (bb.centre().y < ba.bottom) return true;
        return ba.centre().x < bb.centre().x;
    });
    return out;
}

KeyFocus& focus(Runtime& rt) {
    if (KeyFocus* f = rt.findOneOf<KeyFocus>()) return *f;
    return rt.createObject("KeyFocus").addComponent<KeyFocus>();
}

// Brings a level's instrument to the middle of a row that scrolls, as a finger would.
void scrollTo(Runtime& rt, int instrument) {
    InstrumentSnap* strip = rt.findOneOf<InstrumentSnap>();
    if (!strip || !strip->_scroll || strip->_focusing || !strip->_contenter) return;
    if (instrument < 0 || instrument >= static_cast<int>(strip->_realDists.size())) return;
    strip->_contenter->setAnchoredPosition(
        strip->Filled({-strip->_realDists[static_cast<size_t>(instrument)], 0}));
}

// The next control from the one in focus in direction d (a unit step), or the first one.
SceneObject* nextControl(Runtime& rt, const KeyFocus& f, Vec2 d) {
    const std::vector<SceneObject*> all = controls(rt);
    if (all.empty()) return nullptr;
    SceneObject* from = f._control.get();
    if (!from || std::find(all.begin(), all.end(), from) == all.end()) return all.front();
    const Vec2 c = boxOf(*from).centre();
    SceneObject* best = nullptr;
    float bestScore = 0;
    for (SceneObject* o : all) {
        if (o == from) continue;
        const Vec2 p = boxOf(*o).centre();
        const float along = (p.x - c.x) * d.x + (p.y - c.y) * d.y;
        const float across = std::fabs((p.x - c.x) * d.y - (p.y - c.y) * d.x);
        if (along <= 1) continue;
        // Straight ahead counts more than near but aside.
        const float score = along + 2 * across;
        if (!best || score < bestScore) best = o, bestScore = score;
    }
    return best ? best : from;
}

// Tab among the controls where there is no instrument (the menu, the picker).
SceneObject* tabControl(Runtime& rt, const KeyFocus& f, bool back) {
    const std::vector<SceneObject*> all = controls(rt);
    if (all.empty()) return nullptr;
    auto at = std::find(all.begin(), all.end(), f._control.get());
    if (at == all.end()) return back ? all.back() : all.front();
    const long n = static_cast<long>(all.size());
    const long i = ((at - all.begin()) + (back ? n - 1 : 1)) % n;
    return all[static_cast<size_t>(i)];
}

void playNote(Runtime& rt, const KeyFocus& f, int note) {
    std::vector<Instrument> all = instruments(rt);
    if (all.empty()) return;
    const Instrument& i =
        all[static_cast<size_t>(std::clamp(f._instrument, 0, static_cast<int>(all.size()) - 1))];
    if (note >= static_cast<int>(i.buttons->size())) return;
    Button* b = (*i.buttons)[static_cast<size_t>(note)].get();
    if (!b) return;
    SceneObject& key = b->object();
    if (!reachable(rt, key)) return;
    // Free play sounds a note as a finger enters its key; a level as a finger lands on it.
    if (!i.level) PointerInput::sendPointerEnter(key);
    // Down and submit, as the demonstration presses a key: the key shows its press briefly and
    // is not left looking held, since no key-up is waited for.
    PointerInput::sendPointerDown(key);
    PointerInput::sendSubmit(key);
}

void replayDemonstration(Runtime& rt) {
    for (Button* b : rt.findAllOf<Button>())
        if (b->object().name() == "Play" && b->isInteractable() && reachable(rt, b->object())) {
            b->press();
            return;
        }
}

}  // namespace

int noteOfKey(Key key) {
    const int k = static_cast<int>(key);
    if (key >= Key::Q && key <= Key::Slash) return k - static_cast<int>(Key::Q);
    return -1;
}

void pressKey(Runtime& rt, const KeyPress& key) {
    // A held key sends repeats; only the press itself counts, as a finger taps once.
    if (key.repeat || key.key == Key::Unknown) return;
    if (KeyHint* hint = rt.findOneOf<KeyHint>()) hint->Show();
    KeyFocus& f = focus(rt);
    const int note = noteOfKey(key.key);
    if (note >= 0) {
        f._onControl = false;
        playNote(rt, f, note);
        return;
    }
    switch (key.key) {
        case Key::Tab: {
            const int n = static_cast<int>(instruments(rt).size());
            if (n > 0) {
                // The first Tab shows the frame where it is; later ones move it.
                if (f._frame || f._onControl)
                    f._instrument =
                        (std::clamp(f._instrument, 0, n - 1) + (key.shift ? n - 1 : 1)) % n;
                f._onControl = false;
                scrollTo(rt, f._instrument);
            } else if (SceneObject* c = tabControl(rt, f, key.shift)) {
                f._control = c;
                f._onControl = true;
            }
            break;
        }
        case Key::Space:
            replayDemonstration(rt);
            break;
        case Key::Enter:
            if (f._onControl && f._control && reachable(rt, *f._control)) {
                if (Button* b = f._control->tryComponent<Button>(); b && b->isInteractable())
                    b->press();
            } else if (SceneObject* c = nextControl(rt, f, {0, 0})) {
                f._control = c;
                f._onControl = true;
            }
            break;
        case Key::Up:
        case Key::Down:
        case Key::Left:
        case Key::Right: {
            const Vec2 d = key.key == Key::Up     ? Vec2{0, 1}
                           : key.key == Key::Down ? Vec2{0, -1}
                           : key.key == Key::Left ? Vec2{-1, 0}
                                                  : Vec2{1, 0};
            // The first arrow only shows where the focus is.
            const bool shown = f._onControl && f._control && reachable(rt, *f._control);
            if (SceneObject* c = shown ? nextControl(rt, f, d) : nextControl(rt, f, {0, 0})) {
                f._control = c;
                f._onControl = true;
            }
            break;
        }
        default:
            break;
    }
}

void KeyFocus::afterFrame() {
    Runtime& rt = runtime();
    SceneObject* target = nullptr;
    bool shown = false;
    if (_onControl) {
        target = _control.get();
        shown = target && reachable(rt, *target);
    } else {
        std::vector<Instrument> all = instruments(rt);
        if (!all.empty()) {
            _instrument = std::clamp(_instrument, 0, static_cast<int>(all.size()) - 1);
            target = all[static_cast<size_t>(_instrument)].object;
            // Behind a pause panel, an ad or the end panel the keys play nothing.
            const SceneObject* end = rt.findByName("End");
            shown = !gameHeld() && !(end && end->activeInHierarchy());
        }
    }
    if (!target) {
        if (SceneObject* frame = _frame.get(); frame && frame->activeSelf())
            frame->setActive(false);
        return;
    }
    if (!_frame)
        _frame = &rt.instantiate(rt.assets().templateObject("player/focus_frame"), target, false);
    SceneObject& frame = *_frame;
    if (_framed.get() != target) {
        frame.setParent(target, false);
        _framed = target;
    }
    // Drawn over the instrument's own parts; moved only when something went after it.
    if (frame.parent() && frame.siblingIndex() != frame.parent()->childCount() - 1)
        frame.moveLast();
    if (frame.activeSelf() != shown) frame.setActive(shown);
}

}  // namespace echoband
