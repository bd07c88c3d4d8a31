/* Presses and releases the left mouse button of an X server through XTest, on command: each line
   of standard input "down X Y" or "up X Y" (screen pixels) is done at once, and one line comes
   back with the monotonic clock's time (seconds) just before the request left. bench/tap_to_sound.py
   drives it. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "tap_inject: cannot open the X display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "tap_inject: the X server has no XTest\n");
        return 1;
    }
    char line[128], what[16];
    int x, y;
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin)) {
        if (sscanf(line, "%15s %d %d", what, &x, &y) != 3) continue;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        const int press = strcmp(what, "down") == 0;
        const double sent = now();
        XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
        XSync(display, False);
        printf("%.6f %.6f\n", sent, now());
    }
    XCloseDisplay(display);
    return 0;
}
