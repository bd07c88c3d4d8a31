#include "engine/core/build_paths.h"

// The values come from the build (src/engine/CMakeLists.txt), for this file alone.
namespace platform {

const char* buildAssetDir() {
    return ECHOBAND_ASSET_DIR;
}
const char* buildClipDir() {
    return ECHOBAND_CLIP_DIR;
}
const char* buildLocaleDir() {
    return ECHOBAND_LOCALE_DIR;
}
const char* buildFont() {
    return ECHOBAND_FONT;
}
const char* buildFontBold() {
    return ECHOBAND_FONT_BOLD;
}
const char* buildFirstRasterDir() {
    return ECHOBAND_FIRST_RASTER_DIR;
}

}  // namespace platform
