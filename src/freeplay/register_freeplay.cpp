#include "freeplay/register_freeplay.h"

#include "freeplay/instruments_getter.h"

namespace Assets::Scripts::MainMenu {

void registerFreePlayComponents() {
    registerInstrumentsGetter();
}

}  // namespace Assets::Scripts::MainMenu
