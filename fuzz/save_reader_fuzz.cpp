// Feeds arbitrary bytes to the save reader. Besides the sanitizers' checks it asserts that a
// failure always explains itself and that whatever is read survives being written and read again.
#include <cstdio>
#include <cstdlib>

#include "progress/save_codec.h"

using Assets::Scripts::Utils::decodeProgress;
using Assets::Scripts::Utils::encodeProgress;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto progress = decodeProgress({data, size}, &error);
    if (!progress) {
        if (error.rfind("byte ", 0) != 0) {
            std::fprintf(stderr, "failure without an offset: '%s'\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> written = encodeProgress(*progress);
    auto reread = decodeProgress(written, &error);
    if (!reread || !(*reread == *progress) || encodeProgress(*reread) != written) {
        std::fprintf(stderr, "record does not survive a round trip: '%s'\n", error.c_str());
        std::abort();
    }
    return 0;
}
