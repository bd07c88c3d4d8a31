#pragma once
// The debug log: one line per entry on stderr, or into a sink that a test installs.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

void log(std::string_view line);

// Replaces where log lines go; an empty function restores stderr. Returns the previous sink.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace platform
