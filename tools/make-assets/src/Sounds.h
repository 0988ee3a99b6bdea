// The game's sounds, synthesised.
#pragma once

#include "Audio.h"

namespace assets {

// The two engine loops: exactly this long, and their last sample runs on
// into their first, so that they repeat without a click.
constexpr float kEngineLoopSeconds = 2.0f;

Sound MakeCannonShot();      // "./Sounds/fire.wav"
Sound MakeGroundExplosion(); // "./Sounds/explode4.wav": a shell lands
Sound MakeHitExplosion();    // "./Sounds/explode5.wav": a shell or missile hits
Sound MakePickup();          // "./Sounds/scifi5.wav": a flag is taken
Sound MakeRocketLaunch();    // "./Sounds/rocket_launcher.mp3"
Sound MakeEngineIdle();      // "./Sounds/idle.wav", looped
Sound MakeEngineDrive();     // "./sounds/Tank.WAV", looped
Sound MakePrepare();         // "./sounds/prepare.mp3": play begins
Sound MakeGameOver();        // "./sounds/GAMEOVER.WAV"

}  // namespace assets
