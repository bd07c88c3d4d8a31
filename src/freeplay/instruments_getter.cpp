#include "freeplay/instruments_getter.h"

namespace Assets::Scripts::MainMenu {

using namespace platform;

long long InstrumentsGetter::LedTotal() const {
    long long total = 0;
    if (Availables)
        for (int32_t rank : *Availables) total += rank;
    return total;
}

}  // namespace Assets::Scripts::MainMenu
