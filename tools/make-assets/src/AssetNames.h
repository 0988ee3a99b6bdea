// Names of the textures that the meshes' materials name. The game opens
// them exactly as the .X files store them, relative to its working folder.
#pragma once

namespace assets::names {

constexpr const char* kHullTexture = "./textures/models/hull.bmp";
constexpr const char* kTrackTexture = "./textures/models/track.bmp";
constexpr const char* kPlayerTurretTexture = "./textures/models/turret_green.bmp";
constexpr const char* kEnemyTurretTexture = "./textures/models/turret_red.bmp";
constexpr const char* kStoneTexture = "./textures/models/stone.bmp";
constexpr const char* kFlagTexture = "./textures/models/flag.bmp";
constexpr const char* kSkySideTexture = "./textures/models/sky_side.bmp";
constexpr const char* kSkyTopTexture = "./textures/models/sky_top.bmp";
constexpr const char* kSkyBottomTexture = "./textures/models/sky_bottom.bmp";

}  // namespace assets::names
