#include "freeplay/register_freeplay.h"

#include "freeplay/instruments_getter.h"

namespace Assets::Scripts::MainMenu {

void registerFreePlayComponents() {
    platform::registerTypes<InstrumentsGetter>();
}

}  // namespace Assets::Scripts::MainMenu
