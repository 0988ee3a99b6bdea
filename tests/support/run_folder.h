// A test of the whole game: its working folder is the generated run folder
// (terrain, meshes, pictures and "score.txt" come from there), on the null
// device behind headless windows, with the fake clock. The folder the test
// started in is restored at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing.h"
#include "support/null_device.h"

namespace testsupport {

class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::current_path(TREADMOOR_RUN_DIR);
        UseHeadlessNullDevice();
        platform::testing::UseFakeClock(true);
    }
    void TearDown() override {
        platform::testing::ResetD3D9();
        platform::testing::ResetWin32();
        std::filesystem::current_path(previous);
    }

    // Taken when the fixture is made, so that it is there to go back to even
    // when a derived SetUp stops before this one runs.
    std::filesystem::path previous = std::filesystem::current_path();
};

}  // namespace testsupport
