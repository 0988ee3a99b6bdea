// The shared null-device fixture under the name the mesh and loader tests
// have always used for it.
#pragma once

#include "support/null_device.h"

namespace xtest {

using testsupport::NullDeviceTest;

}  // namespace xtest
