/*
 * Sizes and places objects from their content. Preferred sizes are worked out from the leaves up,
 * through nested groups and texts; a fitter gives its own object that size, and a group shares its
 * rectangle among its children. layoutAll drives both for each live root, fitting from the
 * children up and arranging from the parents down. A child's natural size, kept in its transform,
 * remembers what it measured before a group resized it, so repeated passes do not feed on their
 * own results.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <utility>

#include "engine/ui/ui.h"

namespace platform {

// A disabled LayoutElement does not exempt its object, even with ignoreLayout set.
bool takesPartInLayout(const SceneObject& obj) {
    if (!obj.alive() || !obj.activeSelf()) return false;
    auto* le = obj.tryComponent<LayoutElement>();
    return !(le && le->enabled() && le->ignoreLayout);
}

// Each axis is settled on its own: an enabled LayoutElement wins, then the content of a group or
// text, then the natural size, then the current one; negative means unset. With size 100 x 40,
// preferredWidth 80 and a text of 60 x 20, the result is 80 x 20.
Vec2 preferredSizeOf(const SceneObject& obj) {
    Vec2 s = obj.size();
    const Vec2 nat = obj.transform().natural;
    if (nat.x >= 0) s.x = nat.x;
    if (nat.y >= 0) s.y = nat.y;
    bool setW = false, setH = false;
    if (auto* le = obj.tryComponent<LayoutElement>(); le && le->enabled()) {
        if (le->preferredWidth >= 0) s.x = le->preferredWidth, setW = true;
        if (le->preferredHeight >= 0) s.y = le->preferredHeight, setH = true;
    }
    if (setW && setH) return s;
    Vec2 content = s;
    bool has = false;
    // An enabled group is asked before a text, so an object with both is measured by its children.
    if (auto* g = obj.tryComponent<LayoutGroup>(); g && g->enabled()) {
        content = g->preferredSize();
        has = true;
    } else if (auto* t = obj.tryComponent<Text>(); t && t->enabled()) {
        content = t->preferredSize();
        has = true;
    }
    if (has) {
        if (!setW) s.x = content.x;
        if (!setH) s.y = content.y;
    }
    return s;
}

// Main sizes add up and the largest cross size counts. A vertical group with children 20 and 30
// high, spacing 5 and padding 4 above and below wants 20 + 30 + 5 + 8 = 63. Without children only
// the padding remains.
Vec2 LayoutGroup::preferredSize() const {
    float main = 0, cross = 0;
    int n = 0;
    for (auto& c : object().children()) {
        if (!takesPartInLayout(*c)) continue;
        Vec2 p = preferredSizeOf(*c);
        float m = vertical ? p.y : p.x, x = vertical ? p.x : p.y;
        main += m;
        cross = std::max(cross, x);
        ++n;
    }
    if (n > 1) main += spacing * static_cast<float>(n - 1);
    float padMain = vertical ? paddingTop + paddingBottom : paddingLeft + paddingRight;
    float padCross = vertical ? paddingLeft + paddingRight : paddingTop + paddingBottom;
    main += padMain;
    cross += padCross;
    return vertical ? Vec2{cross, main} : Vec2{main, cross};
}

namespace {
// 0 for left/upper, 0.5 for centre, 1 for right/lower.
float alignX(Alignment a) {
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
float alignY(Alignment a) {
    return static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}
}  // namespace

void LayoutGroup::arrange() {
    SceneObject& self = object();
    std::vector<SceneObject*>& kids = kids_;
    kids.clear();
    for (auto& c : self.children())
        if (takesPartInLayout(*c)) kids.push_back(c.get());
    if (kids.empty()) return;
    Rect r = self.localRect();
    bool controlMain = vertical ? controlChildHeight : controlChildWidth;
    bool controlCross = vertical ? controlChildWidth : controlChildHeight;
    bool expandMain = vertical ? forceExpandHeight : forceExpandWidth;
    bool expandCross = vertical ? forceExpandWidth : forceExpandHeight;
    float availMain =
        vertical ? r.h - paddingTop - paddingBottom : r.w - paddingLeft - paddingRight;
    float availCross =
        vertical ? r.w - paddingLeft - paddingRight : r.h - paddingTop - paddingBottom;

    size_t n = kids.size();
    std::vector<float>& mainSize = mainSize_;
    std::vector<float>& crossSize = crossSize_;
    std::vector<float>& slot = slot_;
    mainSize.assign(n, 0.f);
    crossSize.assign(n, 0.f);
    slot.assign(n, 0.f);
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec2 cur = kids[i]->size();
        Vec2 nat = std::as_const(*kids[i]).transform().natural;
        // The size is noted the first time the group controls this axis, before it is overwritten.
        // Otherwise a child of 50 stretched to 80 would ask for 80 in the next pass and never
        // return to 50.
        if (nat.x < 0 && (vertical ? controlCross : controlMain)) nat.x = cur.x;
        if (nat.y < 0 && (vertical ? controlMain : controlCross)) nat.y = cur.y;
        kids[i]->setNatural(nat);
        Vec2 pref = controlMain || controlCross ? preferredSizeOf(*kids[i]) : cur;
        mainSize[i] = controlMain ? (vertical ? pref.y : pref.x) : (vertical ? cur.y : cur.x);
        float cp = vertical ? pref.x : pref.y;
        // Without expansion the preferred size is capped at the room there is: 130 wanted in 100
        // gives 100.
        crossSize[i] = controlCross
                           ? (expandCross ? availCross : std::min(cp, std::max(0.f, availCross)))
                           : (vertical ? cur.x : cur.y);
        total += mainSize[i];
    }
    total += spacing * static_cast<float>(n - 1);
    // May be negative. Children are then not shrunk but run over the group's edge, on the side the
    // alignment leaves.
    float extra = availMain - total;
    for (size_t i = 0; i < n; ++i) {
        slot[i] = mainSize[i];
        if (expandMain && extra > 0) {
            // The spare room is split evenly, not by size: with 200 available, children of 60 and
            // 40 and spacing 10, extra is 90 and the slots become 105 and 85. A child whose main
            // size is not controlled keeps it inside the wider slot.
            slot[i] += extra / static_cast<float>(n);
            if (controlMain) mainSize[i] = slot[i];
        }
    }
    float used = spacing * static_cast<float>(n - 1);
    for (float s : slot) used += s;
    float aMain = vertical ? alignY(childAlignment) : alignX(childAlignment);
    float aCross = vertical ? alignX(childAlignment) : alignY(childAlignment);
    // Slots that were expanded fill the room, so this is 0. Unexpanded, 110 used of 200 starts at
    // 45 when centred.
    float pos = (availMain - used) * aMain;

    for (size_t i = 0; i < n; ++i) {
        SceneObject& k = *kids[i];
        const Transform& t = std::as_const(k).transform();
        float w = vertical ? crossSize[i] : mainSize[i];
        float h = vertical ? mainSize[i] : crossSize[i];
        // Places a child within a slot larger than itself: 60 in a slot of 105, centred, moves
        // 22.5.
        float inSlot = (slot[i] - mainSize[i]) * aMain;
        float crossOff = (availCross - (vertical ? w : h)) * aCross;
        float left, top;  // offsets of the child's box from the group's upper-left corner
        if (vertical) {
            left = paddingLeft + crossOff;
            top = paddingTop + pos + inSlot;
        } else {
            left = paddingLeft + pos + inSlot;
            top = paddingTop + crossOff;
        }
        // Children of a group hang from the parent's upper-left corner. Only what differs is
        // written: a child left where it was keeps its kept size and matrix.
        const Vec2 corner{0, 1}, sized{w, h};
        if (!(t.anchorMin == corner && t.anchorMax == corner && t.sizeDelta == sized)) {
            Transform& placed = k.transform();
            placed.anchorMin = placed.anchorMax = corner;
            placed.sizeDelta = sized;
        }
        // The anchored position is that of the pivot, with y upward, hence the minus. A 40 x 30
        // box at left 10, top 20 with a centred pivot goes to (30, -35).
        k.setAnchoredPosition({left + t.pivot.x * w, -(top + (1 - t.pivot.y) * h)});
        pos += slot[i] + spacing;
    }
    (void)r;
}

// An axis that is not fitted is written back with its current size.
void SizeFitter::fit() {
    SceneObject& o = object();
    Vec2 pref = preferredSizeOf(o);
    Vec2 cur = o.size();
    o.setSize({fitWidth ? pref.x : cur.x, fitHeight ? pref.y : cur.y});
}

namespace {
// Children come first, so a fitter measures content that has already been fitted.
void fitPass(SceneObject& o) {
    if (!o.alive() || !o.activeSelf()) return;
    for (size_t i = 0; i < o.children().size(); ++i) fitPass(*o.children()[i]);
    if (auto* f = o.tryComponent<SizeFitter>(); f && f->enabled()) f->fit();
}
// The parent comes first, because a nested group divides the rectangle its parent has just given
// it.
void groupPass(SceneObject& o) {
    if (!o.alive() || !o.activeSelf()) return;
    if (auto* g = o.tryComponent<LayoutGroup>(); g && g->enabled()) g->arrange();
    for (size_t i = 0; i < o.children().size(); ++i) groupPass(*o.children()[i]);
}
}  // namespace

void layoutAll(const std::vector<std::unique_ptr<SceneObject>>& roots, Vec2 screenPixels) {
    for (size_t i = 0; i < roots.size(); ++i) {
        SceneObject& root = *roots[i];
        if (!root.alive() || !root.activeSelf()) continue;
        // The canvas is fitted before the rounds, as the layout below it starts from the root's
        // size.
        if (auto* c = root.tryComponent<Canvas>()) c->fit(screenPixels);
        // Fitters need their content placed and groups need fitted children: two rounds settle
        // nested fitters inside groups.
        for (int round = 0; round < 2; ++round) {
            fitPass(root);
            groupPass(root);
        }
    }
}

}  // namespace platform
