#pragma once
// Draws a runtime's frames as the program does, through a draw list over the null backend, and
// counts the frames that were actually drawn (not skipped as unchanged).
#include <memory>

#include "engine/core/runtime.h"
#include "engine/ui/draw_list.h"

namespace test {

class DrawCounter {
public:
    explicit DrawCounter(platform::Runtime& rt)
        : rt_(rt), target_(platform::makeNullRenderBackend({1920, 1080})), list_(*target_) {}

    // The frame just stepped: true when it was drawn.
    bool draw() {
        rt_.render(list_);
        return list_.drawIfChanged(false);
    }
    // Steps frames with step() and draws each; how many of them were drawn.
    template <class Step>
    int drawn(int frames, Step step) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            step();
            n += draw() ? 1 : 0;
        }
        return n;
    }
    platform::DrawList& list() { return list_; }

private:
    platform::Runtime& rt_;
    std::unique_ptr<platform::RenderBackend> target_;
    platform::DrawList list_;
};

}  // namespace test
