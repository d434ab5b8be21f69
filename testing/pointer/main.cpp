// vormelo-pointer: drives the pointer through XTEST from scripts, as a real mouse would (a
// warp, as `xdotool mousemove` does, is not device motion).
//
//   vormelo-pointer move X Y | glide X Y STEPS | down | up | wiggle SECONDS RATE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/XTestPointer.h"

using vormelo::testing::XTestPointer;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vormelo-pointer move X Y | glide X Y STEPS | down | up | "
                 "wiggle SECONDS MOVES-PER-SECOND\n");
    return 2;
}

int number(const char* text) {
    return std::atoi(text);
}

// Moves the pointer back and forth by a few pixels at the given rate for the given time:
// continuous motion for measurements.
bool wiggle(XTestPointer& pointer, double seconds, int rate) {
    int x = 0, y = 0;
    if (!pointer.position(x, y) || rate <= 0)
        return false;
    const auto period = std::chrono::microseconds(1'000'000 / rate);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        if (!pointer.move(x + (i % 40) - 20, y + ((i / 40) % 2)))
            return false;
        next += period;
        std::this_thread::sleep_until(next);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    auto pointer = XTestPointer::open();
    if (!pointer) {
        std::fprintf(stderr, "vormelo-pointer: no X display with XTEST\n");
        return 1;
    }
    bool ok = false;
    if (command == "move" && argc == 4)
        ok = pointer->move(number(argv[2]), number(argv[3]));
    else if (command == "glide" && argc == 5)
        ok = pointer->glide(number(argv[2]), number(argv[3]), number(argv[4]));
    else if (command == "down" && argc == 2)
        ok = pointer->press();
    else if (command == "up" && argc == 2)
        ok = pointer->release();
    else if (command == "wiggle" && argc == 4)
        ok = wiggle(*pointer, std::atof(argv[2]), number(argv[3]));
    else
        return usage();
    return ok ? 0 : 1;
}
