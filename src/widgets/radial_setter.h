#pragma once
// A radial pad: places one radial layout, chosen by type, at the left or right edge of its own
// rectangle; grows and shrinks on Enlarge, and shows a check result drawn at random on its lamp.
#include <vector>

#include "engine/ui/ui.h"

namespace Assets::Scripts::Utils {

enum class RadialPlacement { Left = 0, Right = 1 };
enum class RadialType { Tri = 0, Tetra = 1, Penta = 2 };

class RadialSetter : public platform::Component {
public:
    // Edge the radial layout is anchored at, and the direction of the enlargement.
    Utils::RadialPlacement RadialPlacement = Utils::RadialPlacement::Left;
    Utils::RadialType RadialType = Utils::RadialType::Tri;
    // The radial templates, indexed by the value of RadialType.
    std::vector<platform::Ref<platform::SceneObject>> Radials;

    platform::Ref<platform::SceneObject> _myTransform;
    platform::Ref<platform::SceneObject> _radial;  // the copy of the chosen template
    platform::Ref<platform::Image> _blib;          // "Led" under "Blib"
    platform::Ref<platform::Image> _switch;        // "Switch" under "Blib"; locked during a check
    platform::Color _default;                      // the lamp's colour at start
    bool _smallend = true;  // small (or heading from small): the next enlargement grows

    void onStart() override;
    // Called by the template's controls.
    void Enlarge();
    void CheckCorrection();
    // Reached as the delayed call "ResetBlib".
    void ResetBlib();

    static void describe(auto& d) {
        d.name("RadialSetter");
        d.template enumeration<Utils::RadialPlacement>({{"Left", 0}, {"Right", 1}});
        d.template enumeration<Utils::RadialType>({{"Tri", 0}, {"Tetra", 1}, {"Penta", 2}});
        ECHO_FIELD(d, RadialPlacement);
        ECHO_FIELD(d, RadialType);
        ECHO_FIELD(d, Radials);
        ECHO_OPERATION(d, Enlarge);
        ECHO_OPERATION(d, CheckCorrection);
        ECHO_OPERATION(d, ResetBlib);
        ECHO_STATE(d, _myTransform);
        ECHO_STATE(d, _radial);
        ECHO_STATE(d, _blib);
        ECHO_STATE(d, _switch);
        ECHO_STATE(d, _default);
        ECHO_STATE(d, _smallend);
    }

private:
    platform::Sequence IterateEnlargment();
};

}  // namespace Assets::Scripts::Utils
