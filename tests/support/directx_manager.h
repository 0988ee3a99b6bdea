// For the tests that open the game's own device manager.
#pragma once

#include "shell/DirectXManager.h"

namespace testsupport {

// The manager's fonts are the game's to release, and they hold the device:
// a test lets go of them first, then of the manager's device.
inline void ReleaseManagerFonts(CDirectXManager* pManager) {
    if (pManager->pHudFont) pManager->pHudFont->Release();
    if (pManager->pLargeFont) pManager->pLargeFont->Release();
    pManager->pHudFont = nullptr;
    pManager->pLargeFont = nullptr;
}

inline void ReleaseManager(CDirectXManager* pManager) {
    ReleaseManagerFonts(pManager);
    pManager->Release();
}

}  // namespace testsupport
