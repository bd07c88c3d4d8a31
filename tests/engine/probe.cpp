/*
 * Holds the journal that the tests share and registers Probe, so that scene JSON can set its
 * fields and call its operations by name.
 */
#include "probe.h"

namespace test {

std::vector<std::string>& journal() {
    // Built on the first call and kept from test to test, which is why StageTest clears it.
    static std::vector<std::string> j;
    return j;
}

void registerProbe() {
    registerEnum<Flavour>({{"Sweet", 0}, {"Sour", 1}, {"Bitter", 2}});
    registerComponent<Probe>("Probe")
        .field("number", &Probe::number)
        .field("amount", &Probe::amount)
        .field("label", &Probe::label)
        .field("flavour", &Probe::flavour)
        .field("tint", &Probe::tint)
        .field("where", &Probe::where)
        .field("other", &Probe::other)
        .field("peer", &Probe::peer)
        .field("list", &Probe::list)
        .field("sprite", &Probe::sprite)
        .operation("Ping", &Probe::Ping)
        .operation("Count", &Probe::Count);
}

}  // namespace test
