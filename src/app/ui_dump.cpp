#include "app/ui_dump.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/stage.h"
#include "engine/ui/ui.h"
#include "freeplay/play_note_non_game.h"
#include "level/play_note.h"
#include "widgets/slider_modded.h"

namespace echoband {

using namespace platform;
// Keys keep the order they are written in, so each entry reads path first.
using Json = nlohmann::ordered_json;

namespace {

std::string pathOf(const SceneObject& obj) {
    std::string path = obj.name();
    for (const SceneObject* p = obj.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// The object's rectangle as an axis-aligned box in canvas units, origin at the lower left.
Json canvasRect(Runtime& rt, const SceneObject& obj) {
    Rect r = obj.localRect();
    const Vec2 corners[] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 c : corners) {
        Vec2 p = worldToCanvas(rt, obj.localToWorld(c));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    auto round1 = [](float v) { return std::round(v * 10) / 10; };
    return Json::array({round1(lo.x), round1(lo.y), round1(hi.x - lo.x), round1(hi.y - lo.y)});
}

void visit(Runtime& rt, const SceneObject& obj, Json& out) {
    if (!obj.activeSelf()) return;
    const Button* button = obj.tryComponent<Button>();
    const Text* text = obj.tryComponent<Text>();
    // An instrument's case, so that a walk can tell what lies on its frame or off it.
    if (obj.tryComponent<Assets::Scripts::InGameMechanics::PlayNote>() ||
        obj.tryComponent<Assets::Scripts::InGameMechanics::PlayNoteNonGame>()) {
        Json e;
        e["path"] = pathOf(obj);
        e["rect"] = canvasRect(rt, obj);
        e["interactable"] = false;
        e["case"] = true;
        // Canvas units per unit of the case's own size: the row's scale on the canvas.
        const float own = obj.localRect().w;
        const float drawn = e["rect"][2].get<float>();
        e["scale"] = own > 0 ? std::round(drawn / own * 1000) / 1000 : 0.f;
        out.push_back(std::move(e));
    }
    // A block slider has no button but takes a finger: its rectangle is where a finger takes it
    // (its reach, when it has one), "bar" the blocks it draws and "lit" how many of them are lit.
    if (const auto* slider = obj.tryComponent<Assets::Scripts::Utils::SliderModded>()) {
        const SceneObject* reach = obj.findChild("Reach");
        if (reach && !reach->activeSelf()) reach = nullptr;
        Json e;
        e["path"] = pathOf(obj);
        e["rect"] = canvasRect(rt, reach ? *reach : obj);
        e["interactable"] = groupAllowsInput(obj);
        e["slider"] = true;
        e["bar"] = canvasRect(rt, obj);
        e["lit"] = slider->_lit;
        out.push_back(std::move(e));
    }
    if (button || text) {
        Json e;
        e["path"] = pathOf(obj);
        e["rect"] = canvasRect(rt, obj);
        e["interactable"] = button ? button->isInteractable() && groupAllowsInput(obj) : false;
        if (text) {
            e["text"] = text->text;
            // The drawn size of its letters in canvas units, as the canvas's own scale shows them.
            const float unit = worldToCanvas(rt, obj.localToWorld({0, text->fontSize})).y -
                               worldToCanvas(rt, obj.localToWorld({0, 0})).y;
            e["fontSize"] = std::round(std::abs(unit) * 10) / 10;
        }
        if (button && !button->onClick.empty()) {
            Json calls = Json::array();
            for (const Call& c : button->onClick) calls.push_back(c.component + "." + c.operation);
            e["calls"] = std::move(calls);
        }
        out.push_back(std::move(e));
    }
    for (const auto& child : obj.children()) visit(rt, *child, out);
}

}  // namespace

std::string uiDumpJson(Runtime& rt) {
    Json out = Json::array();
    for (const auto& root : rt.roots()) visit(rt, *root, out);
    // One entry a line: easy to read and to grep.
    std::string s = "[";
    for (size_t i = 0; i < out.size(); ++i) s += (i ? ",\n " : "\n ") + out[i].dump();
    return s + "\n]";
}

bool writeUiDump(Runtime& rt, const std::string& file, std::string* error) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << uiDumpJson(rt) << "\n";
    f.close();
    if (!f) {
        *error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace echoband
