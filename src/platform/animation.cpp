#include "platform/ui.h"

namespace platform {
// The animation controller registers here.
void registerAnimationComponents() {}
}  // namespace platform
