/* The floor for start-up: a bare SDL2 program that opens a 1280 x 720 window with a renderer,
   presents one frame and quits. bench/startup.py measures it beside echoband. With --quad it also
   draws one blended, textured quad over the window, which is what drawing anything at all costs a
   GL driver (a software one compiles its first fragment program then). With --when-presented it
   prints when the frame was presented, on the system's monotonic clock. */
#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    int quad = 0, when = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--quad") == 0) quad = 1;
        if (strcmp(argv[i], "--when-presented") == 0) when = 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720, 0);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (!r) return 1;
    SDL_SetRenderDrawColor(r, 20, 16, 40, 255);
    SDL_RenderClear(r);
    if (quad) {
        const Uint32 white[4] = {~0u, ~0u, ~0u, ~0u};
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
        if (!t) return 1;
        SDL_UpdateTexture(t, NULL, white, 8);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        const SDL_Color c = {255, 255, 255, 128};
        const SDL_Vertex v[4] = {{{0, 0}, c, {0, 0}},
                                 {{1280, 0}, c, {1, 0}},
                                 {{1280, 720}, c, {1, 1}},
                                 {{0, 720}, c, {0, 1}}};
        const int index[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, t, v, 4, index, 6);
    }
    SDL_RenderPresent(r);
    if (when) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        printf("presented at %.6f\n", (double)now.tv_sec + (double)now.tv_nsec * 1e-9);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
