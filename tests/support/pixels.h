// Reading back what the OpenGL device presented: the frame as RGB bytes,
// its pixels, and colours compared with a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "platform/testing.h"

namespace testsupport {

struct Rgb {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected,
                                       int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of "
                                         << expected;
}

// The game's back buffer, which every presented frame has.
constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;

// The last presented frame, which must be the size of the game's back buffer.
inline void ReadFrame(std::vector<uint8_t>* pFrame) {
    UINT w = 0, h = 0;
    ASSERT_TRUE(platform::testing::ReadPresentedFrame(pFrame, &w, &h));
    ASSERT_EQ(w, static_cast<UINT>(kFrameWidth));
    ASSERT_EQ(h, static_cast<UINT>(kFrameHeight));
}

// The pixel at (x, y) of such a frame, top row first.
inline Rgb PixelOf(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kFrameWidth + x) * 3;
    return Rgb{frame[i], frame[i + 1], frame[i + 2]};
}

// Two frames of the game's size the same to the byte; else the pixel where
// they first part.
inline ::testing::AssertionResult SameFrame(const std::vector<uint8_t>& actual,
                                            const std::vector<uint8_t>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "frames of " << actual.size() << " and "
                                             << expected.size() << " bytes";
    size_t i = 0;
    while (i < actual.size() && actual[i] == expected[i]) i++;
    if (i == actual.size()) return ::testing::AssertionSuccess();
    const size_t pixel = i / 3;
    return ::testing::AssertionFailure()
           << "first differs at pixel " << pixel % kFrameWidth << "," << pixel / kFrameWidth;
}

}  // namespace testsupport
