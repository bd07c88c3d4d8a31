/*
 * Keeps one process-wide sink, which log consults on each call.
 */
#include "platform/log.h"

#include <cstdio>

namespace platform {
namespace {
// Built on first use, so logging during static initialisation works too.
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log(std::string_view line) {
    if (sink()) {
        sink()(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

}  // namespace platform
