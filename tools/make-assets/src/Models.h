// The game's meshes. Every model's nose points along +z, up is +y, right is
// +x; the sizes fit the positions and scales at which the game places them.
#pragma once

#include "MeshBuilder.h"

namespace assets {

// Hull sizes that the tanks' terrain following assumes.
constexpr float kTankLength = 10.4f;  // along z
constexpr float kTankWidth = 9.48f;   // along x
constexpr float kTankHeight = 4.22f;  // along y, centred on the origin

// The player's shells start 8.5 along the gun; the enemies measure the same
// point as the far end of the gun's box.
constexpr float kMuzzleDistance = 8.5f;
// Missiles start 3 units along the launcher.
constexpr float kLauncherMuzzle = 3.0f;

// The towers stand at height 50 and the missile men at 107 by them, 15 units
// nearer the centre on x and z: the platform's floor is at 57 in the model.
constexpr float kTowerFloor = 57.0f;
constexpr float kTowerHalfWidth = 18.0f;

// The sky is drawn at scale 150 around (0, 40, 0): half a side of 3.8 keeps
// every corner within the far plane (1500) from anywhere in the arena.
constexpr float kSkyHalfSize = 3.8f;

MeshBuilder BuildTankBody();
MeshBuilder BuildPlayerTurret();
MeshBuilder BuildEnemyTurret();
MeshBuilder BuildGun();
MeshBuilder BuildMissileMan();
MeshBuilder BuildLauncher();
MeshBuilder BuildWall();
MeshBuilder BuildTower();
MeshBuilder BuildFlag();
MeshBuilder BuildSkyBox();
MeshBuilder BuildShell();
MeshBuilder BuildMissile();

}  // namespace assets
