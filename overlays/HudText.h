// The HUD text's fonts.
#pragma once

// Releases the device manager's fonts that are still set and clears them.
void ReleaseFonts();
