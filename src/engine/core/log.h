#pragma once
// The log: one line per entry on stderr, or into a sink that a test installs. A player sees what
// they need (each line once); the developer's lines need the debug level.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a player needs to know (a damaged save, no sound device): printed once per distinct line.
void log(std::string_view line);
// The developer's trace (presses, layout widths, ad events): printed only at the debug level.
void debug(std::string_view line);

enum class LogLevel { Player, Debug };
void setLogLevel(LogLevel level);
LogLevel logLevel();
// "debug" or "player" (also "info"); anything else is nullopt.
std::optional<LogLevel> parseLogLevel(std::string_view name);

// Replaces where log lines go; an empty function restores stderr. Returns the previous sink.
// A sink receives every line, debug ones included, each time it is written.
using LogSink = std::function<void(std::string_view)>;
LogSink setLogSink(LogSink sink);

}  // namespace platform
