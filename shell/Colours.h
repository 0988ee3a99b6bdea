// The shared colour table, and this unit's pointer to the device manager.
// Everything here is defined in the header on purpose: each unit that
// includes it builds its own copies during static initialisation.
#pragma once

#include "platform/d3dx9math.h"
#include "shell/DirectXManager.h"
#include "shell/MouseManager.h"

static const D3DXCOLOR COLOUR_WHITE = D3DXCOLOR(0xFFFFFFFF);
static const D3DXCOLOR COLOUR_BLACK = D3DXCOLOR(0xFF000000);
static const D3DXCOLOR COLOUR_RED = D3DXCOLOR(0xFFFF0000);
static const D3DXCOLOR COLOUR_GREEN = D3DXCOLOR(0xFF00FF00);
static const D3DXCOLOR COLOUR_BLUE = D3DXCOLOR(0xFF0000FF);
static const D3DXCOLOR COLOUR_YELLOW = D3DXCOLOR(0xFFFFFF00);
static const D3DXCOLOR COLOUR_CYAN = D3DXCOLOR(0xFF00FFFF);
static const D3DXCOLOR COLOUR_MAGENTA = D3DXCOLOR(0xFFFF00FF);
static const D3DXCOLOR COLOUR_PALE_YELLOW = D3DXCOLOR(0xFFFFF99D);
static const D3DXCOLOR COLOUR_PALE_ORANGE = D3DXCOLOR(0xFFFACD87);
static const D3DXCOLOR COLOUR_LIGHT_JADE = D3DXCOLOR(0xFF3CB878);
static const D3DXCOLOR COLOUR_JADE = D3DXCOLOR(0xFF00A651);
static const D3DXCOLOR COLOUR_DARK_JADE = D3DXCOLOR(0xFF007236);
static const D3DXCOLOR COLOUR_LIGHT_GRASS = D3DXCOLOR(0xFF7CC576);
static const D3DXCOLOR COLOUR_GRASS = D3DXCOLOR(0xFF39B54A);
static const D3DXCOLOR COLOUR_DARK_GRASS = D3DXCOLOR(0xFF197B30);
static const D3DXCOLOR COLOUR_CAMEL = D3DXCOLOR(0xFFC69C6D);
static const D3DXCOLOR COLOUR_GREY_BROWN = D3DXCOLOR(0xFF736457);

// Made before WinMain runs, so both managers exist by then.
static CDirectXManager* g_pDirectXManager = CDirectXManager::GetInstance();
static CMouseManager* g_pMouseManager = CMouseManager::GetInstance();
