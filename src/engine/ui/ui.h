#pragma once
// User-interface components: the canvas, images, texts, buttons, group fades, clipping, pointer
// hooks and the audio player, each with its scene-file description beside its fields.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/render_backend.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace platform {

// The root of a user interface: scales the reference resolution to the window. The canvas is
// at least the reference size in both directions, so nothing authored for it is cut off. On a
// portrait screen a scene may name a narrower size that its portrait layout needs, and so draw
// larger there; landscape screens always use the reference size.
class Canvas final : public Component {
public:
    Vec2 ReferenceResolution{1920, 1080};
    Vec2 PortraitResolution{0, 0};  // zero: the reference size in portrait too
    Color Background{0.08f, 0.09f, 0.12f, 1};

    // Pixels per canvas unit.
    float scaleFor(Vec2 screenPixels) const;
    void fit(Vec2 screenPixels);

    static void describe(auto& d) {
        d.name("Canvas");
        d.field("referenceResolution", &Canvas::ReferenceResolution);
        d.field("portraitResolution", &Canvas::PortraitResolution);
        d.field("background", &Canvas::Background);
    }
};

// Images and texts are what the pointer hits and what gets drawn.
class Graphic : public Component {
public:
    Color color = kWhite;
    bool catchesInput = true;
    // A second colour multiplier that buttons use for their pressed look.
    Color tint = kWhite;

protected:
    template <class D>
    static void describeGraphic(D& d) {
        ECHO_FIELD(d, color);
        ECHO_FIELD(d, catchesInput);
        ECHO_STATE(d, tint);
    }
};

class Image final : public Graphic {
public:
    Sprite sprite;
    bool preserveAspect = false;

    // Shows or hides the image from scene data (a control swapping its icon); a hidden image is
    // neither drawn nor hit.
    void Show(bool shown) { setEnabled(shown); }

    static void describe(auto& d) {
        d.name("Image");
        ECHO_FIELD(d, sprite);
        describeGraphic(d);
        ECHO_FIELD(d, preserveAspect);
        ECHO_OPERATION(d, Show);
    }
};

class Text final : public Graphic {
public:
    std::string text;
    float fontSize = 40;
    bool bold = false;
    TextAlign alignment = TextAlign::MiddleCenter;
    // Breaks lines at blanks so that each fits the rectangle's width (a narrow portrait layout);
    // a word wider than the rectangle keeps a line of its own.
    bool wrap = false;
    // Shrinks the font, never grows it, so that the text fits its rectangle (a level number of
    // four digits on a button made for two).
    bool fit = false;
    // The smallest size the text is drawn at, in canvas units, however far its object is scaled
    // down (an instrument's name on a row shrunk to fit the screen).
    float leastSize = 0;
    void translateTexts() override;
    // Width and height the text needs at its font size, in canvas units.
    Vec2 preferredSize() const;
    // The font size in the object's own units after fitting its rectangle.
    float fittedFontSize() const;
    // The height of the font on screen, in pixels: fitted, scaled, and no smaller than leastSize.
    float pixelSize() const;
    // The text as drawn: with the line breaks that wrapping adds.
    const std::string& shownText() const;

    static void describe(auto& d) {
        d.name("Text");
        ECHO_FIELD(d, text);
        ECHO_FIELD(d, fontSize);
        ECHO_FIELD(d, bold);
        ECHO_FIELD(d, alignment);
        ECHO_FIELD(d, wrap);
        ECHO_FIELD(d, fit);
        ECHO_FIELD(d, leastSize);
        describeGraphic(d);
        ECHO_STATE(d, wrapped_);
        ECHO_STATE(d, wrappedFor_);
    }

private:
    // The last wrapping and what it was made for, so a frame measures nothing new.
    mutable std::string wrapped_;
    mutable std::tuple<std::string, float, float, bool> wrappedFor_;
};

// Multiplies opacity down the tree; when it does not catch input, touches pass through it.
// While its opacity moves, input follows where it is going rather than the flags it keeps until
// the fade ends: a group fading out takes no taps, and one fading in that is switched off (a
// hidden panel on its way in) takes the taps meant for it.
class GroupFade final : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool catchesInput = true;
    // Input follows the flags alone, fading or not: a turning page keeps its old buttons live
    // until the turn ends.
    bool liveWhileFading = false;

    bool fadingOut() const { return heading_ < 0 && !liveWhileFading; }
    bool fadingIn() const { return heading_ > 0 && !liveWhileFading; }

    void onStart() override { seen_ = alpha; }
    // Notes which way the opacity moved this frame; a fade held still half-way keeps its way.
    void afterFrame() override;

    static void describe(auto& d) {
        d.name("GroupFade");
        ECHO_FIELD(d, alpha);
        ECHO_FIELD(d, interactable);
        ECHO_FIELD(d, catchesInput);
        ECHO_FIELD(d, liveWhileFading);
        ECHO_STATE(d, seen_);
        ECHO_STATE(d, heading_);
    }

private:
    float seen_ = 1;   // the opacity at the end of the last frame
    int heading_ = 0;  // -1 fading out, 1 fading in, 0 still at either end
};

// Clips its children to its own rectangle (a scroll view's viewport).
class Clip final : public Component {
public:
    static void describe(auto& d) { d.name("Clip"); }
};

class Button final : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // gets the pressed look; the Image on the object when empty
    Color normalColor = kWhite;
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
    // The hover look: under a resting mouse the button and what it holds draw this much larger.
    float hoverZoom = 1.08f;
    std::vector<Call> onClick;  // from scene data

    using Handler = std::function<void()>;
    int addClickHandler(Handler h);
    void removeClickHandler(int id);
    void removeAllClickHandlers();  // the ones added at run time; scene-data calls stay
    int clickHandlerCount() const { return static_cast<int>(handlers_.size()); }
    // Interactable, and no group fade above it switches interaction off.
    bool isInteractable() const;
    // Runs the click handlers and shows the pressed look briefly, as a submit does.
    void press();
    // How much larger it draws now: hoverZoom under the mouse, else 1.
    float drawZoom() const { return hovering_ && !held_ ? hoverZoom : 1.f; }

    void onCreate() override;
    void onFrame() override;
    unsigned pointerEvents() const override {
        return kPointerDown | kPointerUp | kPointerClick | kSubmit;
    }
    void onPointer(const PointerEvent& e) override;

    static void describe(auto& d) {
        d.name("Button");
        ECHO_FIELD(d, interactable);
        ECHO_FIELD(d, targetGraphic);
        ECHO_FIELD(d, normalColor);
        ECHO_FIELD(d, pressedColor);
        ECHO_FIELD(d, disabledColor);
        ECHO_FIELD(d, hoverZoom);
        ECHO_FIELD(d, onClick);
        d.operation("Press", &Button::press);
        ECHO_STATE(d, handlers_);
        ECHO_STATE(d, nextId_);
        ECHO_STATE(d, held_);
        ECHO_STATE(d, flash_);
        ECHO_STATE(d, hovering_);
    }

private:
    Graphic* target() const;
    void click();
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
    unsigned held_ = 0;  // one bit per pointer holding it down: it looks pressed while any does
    float flash_ = 0;    // seconds of pressed look left after a submit
    bool hovering_ = false;
};

// Pointer hooks: entries that run on the pointer events of this object's rectangle.
class PointerHook final : public Component {
public:
    enum class Event {
        PointerDown,
        PointerUp,
        PointerClick,
        PointerEnter,
        PointerExit,
        BeginDrag,
        Drag,
        EndDrag
    };  // in the order of PointerEventKind's bits
    struct Entry {
        Event event = Event::PointerDown;
        std::vector<Call> calls;                      // from scene data
        std::vector<std::function<void()>> handlers;  // added at run time
        // Run when the event arrives, ahead of its frame (added at run time with a handler).
        std::vector<std::function<void()>> ahead;
    };
    std::vector<Entry> entries;
    // ahead, when given, runs as soon as the event arrives between frames; the handler still
    // runs in the frame, as every handler does.
    void add(Event event, std::function<void()> handler, std::function<void()> ahead = {});

    unsigned pointerEvents() const override;
    void onPointer(const PointerEvent& e) override;
    void onPointerArrived(const PointerEvent& e) override;

    static void describe(auto& d) {
        d.name("PointerHook");
        d.template enumeration<Event>({{"PointerDown", 0},
                                       {"PointerUp", 1},
                                       {"PointerClick", 2},
                                       {"PointerEnter", 3},
                                       {"PointerExit", 4},
                                       {"BeginDrag", 5},
                                       {"Drag", 6},
                                       {"EndDrag", 7}});
        ECHO_FIELD(d, entries);
    }
};

// The sound of a scene: one clip and pitch on one voice, plus overlays beside it.
class AudioPlayer final : public Component {
public:
    ClipPtr clip;
    float pitch = 1;

    void play();
    void playOverlay(const ClipPtr& c);
    void stop();
    bool isPlaying() const;
    // Starts c at p now, for a press that has arrived ahead of its frame; the frame's play() of
    // the same clip at the same pitch keeps that sound instead of starting it again, so the note
    // is heard from the touch and its logic runs in the frame as before.
    void playAhead(const ClipPtr& c, float p);
    // After a frame's input: a sound started ahead that its frame did not ask for is stopped.
    static void settleAhead();

    void onDestroy() override;

    static void describe(auto& d) {
        d.name("AudioPlayer");
        ECHO_FIELD(d, clip);
        ECHO_FIELD(d, pitch);
        d.operation("Play", &AudioPlayer::play);
        d.operation("Stop", &AudioPlayer::stop);
        ECHO_STATE(d, voice_);
        ECHO_STATE(d, ahead_);
    }

private:
    struct Ahead {
        ClipPtr clip;
        float pitch;
    };
    int voice_ = -1;
    std::vector<Ahead> ahead_;  // started ahead, oldest first, not yet asked for by a frame
};

template <>
struct FieldCodec<PointerHook::Entry> {
    static void read(const Json& j, PointerHook::Entry& v, LoadContext& ctx);
    static void copy(const PointerHook::Entry& from, PointerHook::Entry& to, const CopyMap& map);
};

// Loads a scene by build index from scene data (a control's click).
class SceneLink final : public Component {
public:
    void LoadScene(int buildIndex) { runtime().loadScene(buildIndex); }

    static void describe(auto& d) {
        d.name("SceneLink");
        ECHO_OPERATION(d, LoadScene);
    }
};

// Registers every engine component type (engine_types.cpp); safe to call more than once.
void registerEngineComponents();

// The group fades above obj (including its own) multiplied: opacity, and whether input reaches it.
float groupAlpha(const SceneObject& obj);
bool groupAllowsInput(const SceneObject& obj);

}  // namespace platform
