#pragma once
// A second placement of an object's rectangle for portrait screens: a scene's portrait layout.
// On a landscape screen the rectangle, its scale and its image are exactly as the scene file
// sets them.
#include "engine/ui/ui.h"

namespace echoband {

// True on a screen taller than wide (rt's), where the scenes take their portrait layouts.
inline bool portraitScreen(platform::Runtime& rt) {
    const platform::Vec2 screen = rt.screenSize();
    return screen.y > screen.x;
}

class PortraitRect : public platform::Component {
public:
    platform::Vec2 AnchorMin{0.5f, 0.5f};
    platform::Vec2 AnchorMax{0.5f, 0.5f};
    platform::Vec2 Pivot{0.5f, 0.5f};
    platform::Vec2 Position{0, 0};
    platform::Vec2 Size{100, 100};
    // The scale in portrait; 0 leaves the scale as the scene sets it.
    float Scale = 0;
    // The object's image in portrait (art drawn for the tall rectangle); empty keeps the image.
    platform::Sprite Sprite;

    void onCreate() override;
    void onFrame() override;

    static void describe(auto& d) {
        d.name("PortraitRect");
        ECHO_FIELD(d, AnchorMin);
        ECHO_FIELD(d, AnchorMax);
        ECHO_FIELD(d, Pivot);
        ECHO_FIELD(d, Position);
        ECHO_FIELD(d, Size);
        ECHO_FIELD(d, Scale);
        ECHO_FIELD(d, Sprite);
        ECHO_STATE(d, _landscape);
        ECHO_STATE(d, _landscapeSprite);
        ECHO_STATE(d, _portrait);
        ECHO_STATE(d, _placedSize);
        ECHO_STATE(d, _sizeByCode);
    }

private:
    void apply();
    platform::Transform _landscape;
    platform::Sprite _landscapeSprite;
    bool _portrait = false;
    // The size it last gave the rectangle: a size that code has changed since (a lamp row grown
    // to its lamps) is the code's, and a turn keeps it.
    platform::Vec2 _placedSize;
    bool _sizeByCode = false;
};

}  // namespace echoband
