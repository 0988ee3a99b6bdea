// The frame update and the dispatch by game state.
#include "game/Game.h"

void CGame::Update() {}
