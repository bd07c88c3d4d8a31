// How a pointer hook's entries read from a scene file: a field codec, so it sees the JSON.
#include <nlohmann/json.hpp>

#include "engine/core/scene_file.h"
#include "engine/ui/ui.h"

namespace platform {

// PointerHook entries in scene files: {"event": "BeginDrag", "calls": [call, ...]}.
void FieldCodec<PointerHook::Entry>::read(const Json& j, PointerHook::Entry& v, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("event"))
        ctx.fail("expected {\"event\": name, \"calls\": [...]}");
    for (auto& [k, val] : j.items()) {
        PathGuard g(ctx, k);
        if (k == "event")
            FieldCodec<PointerHook::Event>::read(val, v.event, ctx);
        else if (k == "calls")
            FieldCodec<std::vector<Call>>::read(val, v.calls, ctx);
        else
            ctx.fail("unknown key in a pointer hook entry");
    }
}

void FieldCodec<PointerHook::Entry>::copy(const PointerHook::Entry& from, PointerHook::Entry& to,
                                          const CopyMap& map) {
    to.event = from.event;
    FieldCodec<std::vector<Call>>::copy(from.calls, to.calls, map);
    to.handlers.clear();  // run-time handlers belong to the original
    to.ahead.clear();
}

}  // namespace platform
