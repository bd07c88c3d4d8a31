/* The floor for start-up: a bare SDL2 program that opens a 1280 x 720 window with a renderer,
   presents one frame and quits. bench/startup.py measures it beside echoband.
     --quad          also draws one blended, textured quad over the window: what drawing anything
                     at all costs a GL driver (a software one compiles its fragment program then).
     --menu-sprites  draws what the game's menu draws in its first frame instead: textures of the
                     sizes of its 17 sprite rasters and 23 text lines, uploaded from memory, in
                     about as many quads as the menu.
     --when-presented  prints when the frame was presented, on the system's monotonic clock.
     --present-for S  then goes on for S seconds at 60 frames a second, each frame cleared, one
                     small quad moved and presented: the floor of a screen where anything moves,
                     which bench/idle_cores.sh measures beside the game's scenes. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int drawTexture(SDL_Renderer* r, int w, int h, int copies) {
    Uint32* texels = (Uint32*)malloc((size_t)w * (size_t)h * 4);
    if (!texels) return 0;
    for (int i = 0; i < w * h; ++i) texels[i] = 0xC0A08060u;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return 0;
    SDL_UpdateTexture(t, NULL, texels, w * 4);
    free(texels);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    const SDL_Color c = {255, 255, 255, 255};
    const int index[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < copies; ++k) {
        const float x = (float)((k * 97) % 1100), y = (float)((k * 53) % 600);
        const float fw = w > 1280 ? 1280.f : (float)w, fh = h > 720 ? 720.f : (float)h;
        const SDL_Vertex v[4] = {{{x, y}, c, {0, 0}},
                                 {{x + fw, y}, c, {1, 0}},
                                 {{x + fw, y + fh}, c, {1, 1}},
                                 {{x, y + fh}, c, {0, 1}}};
        SDL_RenderGeometry(r, t, v, 4, index, 6);
    }
    return 1;
}

int main(int argc, char** argv) {
    int quad = 0, menu = 0, when = 0;
    double presentFor = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--present-for") == 0 && i + 1 < argc) presentFor = atof(argv[++i]);
        if (strcmp(argv[i], "--quad") == 0) quad = 1;
        if (strcmp(argv[i], "--menu-sprites") == 0) menu = 1;
        if (strcmp(argv[i], "--when-presented") == 0) when = 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720, 0);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (!r) return 1;
    SDL_SetRenderDrawColor(r, 20, 16, 40, 255);
    SDL_RenderClear(r);
    if (quad && !drawTexture(r, 2, 2, 1)) return 1;
    if (menu) {
        /* Width, height and how many times each is drawn, as the menu's first frame has them. */
        static const int sprites[17][3] = {
            {1282, 722, 1}, {483, 98, 1},  {202, 72, 1},  {56, 56, 1}, {988, 370, 1}, {106, 145, 8},
            {34, 34, 48},   {142, 194, 8}, {102, 102, 2}, {58, 58, 2}, {242, 82, 1},  {338, 114, 1},
            {50, 50, 1},    {258, 88, 1},  {195, 66, 1},  {98, 98, 1}, {48, 48, 1}};
        for (int i = 0; i < 17; ++i)
            if (!drawTexture(r, sprites[i][0], sprites[i][1], sprites[i][2])) return 1;
        for (int i = 0; i < 23; ++i)
            if (!drawTexture(r, 40 + (i * 37) % 260, 34 + (i * 7) % 22, 1)) return 1;
    }
    SDL_RenderPresent(r);
    if (when) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        printf("presented at %.6f\n", (double)now.tv_sec + (double)now.tv_nsec * 1e-9);
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
    for (long frame = 1; (double)(SDL_GetPerformanceCounter() - start) / frequency < presentFor;
         ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(r, 20, 16, 40, 255);
        SDL_RenderClear(r);
        const SDL_Rect light = {(int)(frame % 64) * 16, 600, 24, 24};
        SDL_SetRenderDrawColor(r, 40, 200, 60, 255);
        SDL_RenderFillRect(r, &light);
        SDL_RenderPresent(r);
        const double due = (double)frame / 60.0,
                     now = (double)(SDL_GetPerformanceCounter() - start) / frequency;
        if (due > now) SDL_Delay((Uint32)((due - now) * 1000.0));
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
