// The IBM PC 8 x 8 character font, characters 0 to 127 (generated table).
#pragma once

#include <cstdint>

/// Row r (0 top) of character c: bit 7 is the leftmost pixel.
extern const uint8_t kPcFont8x8[128][8];
