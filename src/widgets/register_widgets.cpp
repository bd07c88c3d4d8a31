/*
 * Passes the five widget component classes to the engine's type registration in one call; a new
 * widget class must join this list.
 */
#include "widgets/register_widgets.h"

#include "widgets/my_button.h"
#include "widgets/radial_setter.h"
#include "widgets/rim_animation.h"
#include "widgets/slider_modded.h"
#include "widgets/sliders_holder.h"

namespace Assets::Scripts::Utils {

void registerWidgetComponents() {
    platform::registerTypes<SliderModded, InGameMechanics::SlidersHolder, RadialSetter, MyButton,
                            RimAnimation>();
}

}  // namespace Assets::Scripts::Utils
