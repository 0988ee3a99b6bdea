// The game's sounds on FSOUND: five short samples played on any free
// channel, and six streams played by sound number through PlayGameSound.
// The channel of the last started stream is the current channel, which
// PauseSound pauses and the next PlayGameSound resumes.
#pragma once

#include "platform/fsound.h"

const int SOUND_SPARE = 1;
const int SOUND_IDLE = 2;
const int SOUND_IDLE_ONCE = 3;
const int SOUND_FIRE = 4;
const int SOUND_PREPARE = 5;
const int SOUND_GAME_OVER = 6;
const int SOUND_TANK = 7;

extern FSOUND_SAMPLE* g_pFireSample;
extern FSOUND_SAMPLE* g_pExplode4Sample;
extern FSOUND_SAMPLE* g_pExplode5Sample;
extern FSOUND_SAMPLE* g_pScifi5Sample;
extern FSOUND_SAMPLE* g_pRocketLauncherSample;

extern FSOUND_STREAM* g_pIdleLoopStream;
extern FSOUND_STREAM* g_pIdleOnceStream;
extern FSOUND_STREAM* g_pFireStream;
extern FSOUND_STREAM* g_pPrepareStream;
extern FSOUND_STREAM* g_pGameOverStream;
extern FSOUND_STREAM* g_pTankStream;
extern FSOUND_STREAM* g_pSpareStream;

extern int g_nSoundChannel;

void InitialiseSound();
void PlayGameSound(int nSound);
void PauseSound();
void StopSpareSound();
void ShutdownSound();
