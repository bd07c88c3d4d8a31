/*
 * Passes lines to an installed sink or, without one, to stderr, where the level picks between
 * printing each line and printing each distinct line once. Sink, level and remembered lines are
 * function-local statics shared by the process, so they exist from first use, even during static
 * initialisation elsewhere.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <set>

namespace platform {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
LogLevel& level() {
    static LogLevel l = LogLevel::Player;
    return l;
}
std::set<std::string, std::less<>>& printed() {
    static std::set<std::string, std::less<>> p;
    return p;
}
void print(std::string_view line) {
    // The precision bounds the read, since a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
}  // namespace

void log(std::string_view line) {
    if (sink()) {
        sink()(line);
        return;
    }
    if (level() == LogLevel::Debug) {
        print(line);
        return;
    }
    // The same trouble met every frame would bury the first report; a player reads it once.
    if (printed().find(line) != printed().end()) return;
    // Remembered only on this path, so lines sent to a sink do not count as printed.
    printed().emplace(line);
    print(line);
}

void debug(std::string_view line) {
    if (sink()) {
        sink()(line);
        return;
    }
    if (level() == LogLevel::Debug) print(line);
}

void setLogLevel(LogLevel l) {
    level() = l;
}

LogLevel logLevel() {
    return level();
}

std::optional<LogLevel> parseLogLevel(std::string_view name) {
    if (name == "debug") return LogLevel::Debug;
    if (name == "player" || name == "info") return LogLevel::Player;
    return std::nullopt;
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

}  // namespace platform
