// Every picture the game loads apart from the full-screen screens.
#pragma once

#include <cstdint>
#include <vector>

#include "Image.h"

namespace assets {

// The HUD and minimap draw parts of these pictures by their sizes in pixels.
// D3DX gives a texture loaded at its default size power-of-two sides and
// stretches the picture to them, so each picture is already a power of two
// and holds its content at the top left; the rest is black, the colour key
// that the HUD and the minimap make transparent.
constexpr int kEnergyBarWidth = 200, kEnergyBarHeight = 20;
constexpr int kEnergyFrontWidth = 260, kEnergyFrontHeight = 32;
constexpr int kEnergyBarInFrameX = 6, kEnergyBarInFrameY = 7;  // (412, 30) - (406, 23)
constexpr int kLifeWidth = 60, kLifeHeight = 31;
constexpr int kMapCell = 10;
constexpr int kMiniMapSize = 160;     // 4 world units per pixel: the arena and its wall
constexpr float kMiniMapScale = 4.0f;

Image MakeParticle();
Image MakeMapSprites();
Image MakeMiniMap(const std::vector<uint8_t>& heights);
Image MakeEnergyBar();
Image MakeEnergyBarBackground();
Image MakeEnergyBarFront();
Image MakeLifeIcon();

Image MakeTerrainColour(const std::vector<uint8_t>& heights);  // "t1.bmp"
Image MakeGroundDetail();                                        // "ground.tga"

Image MakeHullTexture();
Image MakeTrackTexture();
Image MakeTurretTexture(bool enemy);
Image MakeStoneTexture();
Image MakeFlagTexture();
Image MakeSkySide();
Image MakeSkyTop();
Image MakeSkyBottom();

}  // namespace assets
