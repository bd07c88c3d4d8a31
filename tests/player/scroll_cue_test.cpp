// The level's scroll cue: an arrow on each side of the strip that hides instruments, present
// exactly while instruments lie beyond that edge; and a wide row never leaves empty screen.
#include <gtest/gtest.h>

#include "game_stage.h"
#include "level/instrument_snap.h"
#include "level/scroll_cue.h"

namespace test {
namespace {

using Assets::Scripts::Utils::InstrumentSnap;
using Assets::Scripts::Utils::ScrollCue;

// Where the row lies inside its strip: left and right are measured from the strip's middle, view
// is the strip's whole width, so the strip itself spans -view / 2 to view / 2.
struct Edges {
    float left, right, view;
};

Edges edgesOf(ScrollCue& cue) {
    SceneObject& row = *cue.object().component<InstrumentSnap>()._contenter;
    const float width = row.size().x * row.localScale().x;
    // The anchored position places the row's pivot, so the left edge lies the pivot's share of the
    // scaled width before it. A row 3000 wide with pivot 0.5 at x = 100 runs from -1400 to 1600.
    const float left = row.anchoredPosition().x - row.transform().pivot.x * width;
    return {left, left + width, cue.object().size().x};
}

// Checks both directions: an arrow missing while instruments are hidden fails, and so does one
// shown with nothing beyond its edge. The 4 units are slack: in a strip 1920 wide the left arrow
// is due once the row starts before -964.
void expectCueMatches(ScrollCue& cue, const std::string& when) {
    const Edges e = edgesOf(cue);
    EXPECT_EQ(cue.Left->activeSelf(), e.left < -e.view / 2 - 4) << when;
    EXPECT_EQ(cue.Right->activeSelf(), e.right > e.view / 2 + 4) << when;
}

TEST(ScrollCue, ShowsOnTheSideThatHidesInstrumentsAndTheRowFillsTheStrip) {
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{2560, 1080}}) {
        const std::string size = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        GameStage g(200, "", 1, screen);
        ScrollCue& cue = requireOneOf<ScrollCue>();
        bool sawLeft = false, sawRight = false;
        // Through the demonstration, frame by frame, as the row moves from one instrument to
        // the next.
        while (g.timeRank().runningDrains() == 0 && g.rt().time() < 120) {
            g.frame();
            expectCueMatches(cue, "demonstration at " + size);
            sawLeft |= cue.Left->activeSelf();
            sawRight |= cue.Right->activeSelf();
            // Stops at the first frame that disagrees; otherwise the same mismatch could be
            // reported again on every later frame.
            if (HasFailure()) return;
        }
        EXPECT_TRUE(sawLeft || sawRight) << "level 200's row is wider than the strip at " << size;
        g.frames(30);
        expectCueMatches(cue, "player's turn at " + size);
        const Edges e = edgesOf(cue);
        // Only a row wider than the strip can cover both its edges, so the two checks below depend
        // on this one.
        ASSERT_GT(e.right - e.left, e.view) << size;
        EXPECT_LE(e.left, -e.view / 2 + 1) << "no empty screen at the left at " << size;
        EXPECT_GE(e.right, e.view / 2 - 1) << "no empty screen at the right at " << size;

        // The row at its first instrument: only the right side hides instruments.
        InstrumentSnap& snap = requireOneOf<InstrumentSnap>();
        snap._contenter->setAnchoredPosition({-snap._realDists[0], 0});
        g.frames(60);
        EXPECT_FALSE(cue.Left->activeSelf()) << size;
        EXPECT_TRUE(cue.Right->activeSelf()) << size;
    }
}

TEST(ScrollCue, NudgesWhenThePlayersTurnBegins) {
    GameStage g(200, "", 1, {1280, 720});
    ScrollCue& cue = requireOneOf<ScrollCue>();
    g.runDemonstration();
    // Either arrow may be the one showing now. If neither is, this falls back to the right one and
    // the assertion below stops the test.
    SceneObject* shown = cue.Left->activeSelf() ? cue.Left.get() : cue.Right.get();
    ASSERT_TRUE(shown->activeSelf());
    float moved = 0;
    for (int i = 0; i < 30; ++i) {
        g.frame();
        // Keeps the largest swing to either side, since the offset at any single frame could be
        // near zero in mid-nudge.
        moved = std::max(moved, std::abs(shown->transform().offset.x));
    }
    EXPECT_GT(moved, 5) << "the arrow nudges";
    g.frames(120);
    EXPECT_EQ(shown->transform().offset.x, 0) << "and comes to rest";
}

TEST(ScrollCue, AFixedRowShowsNoCue) {
    // One instrument, then two side by side: both levels have the cue component, but its arrows
    // must stay inactive.
    for (int level : {1, 40}) {
        GameStage g(level, "", 1, {1280, 720});
        g.runDemonstration();
        g.frames(10);
        ScrollCue& cue = requireOneOf<ScrollCue>();
        EXPECT_FALSE(cue.Left->activeSelf()) << level;
        EXPECT_FALSE(cue.Right->activeSelf()) << level;
    }
}

}  // namespace
}  // namespace test
