#pragma once

namespace Assets::Scripts::Utils {
// Registers the instrument widgets: slider sets and sliders, radial pads, press tint and rims.
void registerWidgetComponents();
}  // namespace Assets::Scripts::Utils
