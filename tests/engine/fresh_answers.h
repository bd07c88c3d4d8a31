#pragma once
// A scene object's activity in the hierarchy, size and world matrix worked out afresh from the
// fields of it and its ancestors, to hold the kept answers against.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/core/scene_object.h"

namespace test {

inline bool freshActive(const platform::SceneObject& o) {
    for (const platform::SceneObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

inline platform::Vec2 freshSize(const platform::SceneObject& o) {
    const platform::Transform& t = o.transform();
    platform::Vec2 ps = o.parent() ? freshSize(*o.parent()) : platform::Vec2{0, 0};
    return {(t.anchorMax.x - t.anchorMin.x) * ps.x + t.sizeDelta.x,
            (t.anchorMax.y - t.anchorMin.y) * ps.y + t.sizeDelta.y};
}

inline platform::Affine freshWorld(const platform::SceneObject& o) {
    using namespace platform;
    const Transform& t = o.transform();
    Vec2 ref{0, 0};
    if (const SceneObject* p = o.parent()) {
        Vec2 s = freshSize(*p);
        const Transform& pt = p->transform();
        Rect pr{-pt.pivot.x * s.x, -pt.pivot.y * s.y, s.x, s.y};
        Vec2 amin{pr.x + t.anchorMin.x * pr.w, pr.y + t.anchorMin.y * pr.h};
        Vec2 amax{pr.x + t.anchorMax.x * pr.w, pr.y + t.anchorMax.y * pr.h};
        ref = {amin.x + (amax.x - amin.x) * t.pivot.x, amin.y + (amax.y - amin.y) * t.pivot.y};
    }
    float r = t.rotation * 3.14159265358979f / 180.f;
    Affine m;
    m.a = std::cos(r) * t.scale.x;
    m.b = std::sin(r) * t.scale.x;
    m.c = -std::sin(r) * t.scale.y;
    m.d = std::cos(r) * t.scale.y;
    m.tx = ref.x + t.anchoredPosition.x + t.offset.x;
    m.ty = ref.y + t.anchoredPosition.y + t.offset.y;
    m.tz = t.z;
    return o.parent() ? freshWorld(*o.parent()) * m : m;
}

// The kept answers of o (asked through a const object, so that asking changes nothing) equal
// the fresh ones.
inline void expectFresh(const platform::SceneObject& o) {
    EXPECT_EQ(o.activeInHierarchy(), freshActive(o)) << o.path();
    platform::Vec2 s = o.size(), fs = freshSize(o);
    EXPECT_FLOAT_EQ(s.x, fs.x) << o.path();
    EXPECT_FLOAT_EQ(s.y, fs.y) << o.path();
    platform::Affine w = o.worldMatrix(), fw = freshWorld(o);
    for (auto [a, b] : {std::pair{w.a, fw.a}, {w.b, fw.b}, {w.c, fw.c}, {w.d, fw.d},
                        {w.tx, fw.tx}, {w.ty, fw.ty}, {w.tz, fw.tz}})
        EXPECT_NEAR(a, b, 1e-3f) << o.path();
}

}  // namespace test
