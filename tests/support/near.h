// Vectors and matrices compared element by element within a tolerance, the
// failure naming what differs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9.h"

namespace testsupport {

// An absolute tolerance, not scaled to the size of the values. Around 300 neighbouring floats lie
// about 3e-5 apart, so there the default accepts only equal values and a caller passes a wider
// one.
constexpr float kNearEps = 1e-5f;

inline ::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                       float eps = kNearEps) {
    // A difference of exactly eps still passes. A NaN on either side makes its comparison false,
    // so it counts as not near.
    if (std::fabs(actual.x - expected.x) <= eps && std::fabs(actual.y - expected.y) <= eps &&
        std::fabs(actual.z - expected.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult Near(const D3DXMATRIX& actual, const D3DXMATRIX& expected,
                                       float eps = kNearEps) {
    // Stops at the first element that differs, going row by row. The message counts from 1, as in
    // _41: r = 3, c = 0 is reported as element (4, 1).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual(r, c) - expected(r, c)) <= eps))
                return ::testing::AssertionFailure()
                       << "element (" << r + 1 << ", " << c + 1 << ") is " << actual(r, c)
                       << ", expected " << expected(r, c);
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
