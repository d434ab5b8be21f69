#pragma once

#include <cstdint>
#include <vector>

namespace vormelo {

// An image in the form windows publish their icons in (EWMH _NET_WM_ICON): `width` × `height`
// pixels, row by row from the top left, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const ArgbImage&) const = default;
};

}  // namespace vormelo
