/*
 * Loads the sounds through FSOUND and plays streams by number. InitialiseSound comes before any
 * playing and ShutdownSound last. StartStream records the channel it was given in g_nSoundChannel,
 * and the volume and pause calls act on that one channel, so they reach only the latest stream.
 */
#include "shell/Sound.h"

FSOUND_SAMPLE* g_pFireSample = nullptr;
FSOUND_SAMPLE* g_pExplode4Sample = nullptr;
FSOUND_SAMPLE* g_pExplode5Sample = nullptr;
FSOUND_SAMPLE* g_pScifi5Sample = nullptr;
FSOUND_SAMPLE* g_pRocketLauncherSample = nullptr;

FSOUND_STREAM* g_pIdleLoopStream = nullptr;
FSOUND_STREAM* g_pIdleOnceStream = nullptr;
FSOUND_STREAM* g_pFireStream = nullptr;
FSOUND_STREAM* g_pPrepareStream = nullptr;
FSOUND_STREAM* g_pGameOverStream = nullptr;
FSOUND_STREAM* g_pTankStream = nullptr;
FSOUND_STREAM* g_pSpareStream = nullptr;

// Holds -1 until a stream starts, and again when one fails to start.
int g_nSoundChannel = -1;

// A sound that fails to load leaves its handle null; the calls made with it
// later do nothing, and the game goes on without that sound.
void InitialiseSound() {
    // The length is in milliseconds and applies to streams opened afterwards, so it precedes the
    // Stream_Open calls.
    FSOUND_Stream_SetBufferSize(1000);
    // Output and mixer can only be chosen before FSOUND_Init.
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetMixer(FSOUND_MIXER_AUTODETECT);
    // Mixes at 44,000 Hz with 32 software channels.
    FSOUND_Init(44000, 32, 0);

    g_pFireSample = FSOUND_Sample_Load(FSOUND_FREE, "./Sounds/fire.wav", FSOUND_HW2D, 0, 0);
    g_pExplode4Sample = FSOUND_Sample_Load(FSOUND_FREE, "./Sounds/explode4.wav", FSOUND_HW2D, 0, 0);
    g_pExplode5Sample = FSOUND_Sample_Load(FSOUND_FREE, "./Sounds/explode5.wav", FSOUND_HW2D, 0, 0);
    g_pScifi5Sample = FSOUND_Sample_Load(FSOUND_FREE, "./Sounds/scifi5.wav", FSOUND_HW2D, 0, 0);
    g_pRocketLauncherSample =
        FSOUND_Sample_Load(FSOUND_FREE, "./Sounds/rocket_launcher.mp3", FSOUND_HW2D, 0, 0);

    // The same file is opened twice because looping belongs to the open stream: this one repeats,
    // the next plays once.
    g_pIdleLoopStream = FSOUND_Stream_Open("./Sounds/idle.wav", FSOUND_LOOP_NORMAL, 0, 0);
    g_pIdleOnceStream = FSOUND_Stream_Open("./Sounds/idle.wav", FSOUND_LOOP_OFF, 0, 0);
    g_pFireStream = FSOUND_Stream_Open("./Sounds/fire.wav", FSOUND_LOOP_OFF, 0, 0);
    g_pPrepareStream = FSOUND_Stream_Open("./sounds/prepare.mp3", FSOUND_LOOP_OFF, 0, 0);
    g_pGameOverStream = FSOUND_Stream_Open("./sounds/GAMEOVER.WAV", FSOUND_LOOP_OFF, 0, 0);
    g_pTankStream = FSOUND_Stream_Open("./sounds/Tank.WAV", FSOUND_LOOP_NORMAL, 0, 0);

    // No stream has started yet, so the channel calls address none.
    FSOUND_SetVolume(g_nSoundChannel, 100);
    FSOUND_SetSFXMasterVolume(100);
    FSOUND_SetPaused(g_nSoundChannel, TRUE);
}

static void StartStream(FSOUND_STREAM* pStream) {
    // TRUE starts the stream paused, so PlayGameSound can set its volume before anything is heard.
    // Its closing calls then let the stream run.
    g_nSoundChannel = FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE);
}

void PlayGameSound(int nSound) {
    switch (nSound) {
        case SOUND_SPARE:
            StartStream(g_pSpareStream);
            break;
        case SOUND_IDLE:
            // Stops the engine loop and the one-shot idle first, so that they do not sound over
            // the idle loop.
            FSOUND_Stream_Stop(g_pTankStream);
            FSOUND_Stream_Stop(g_pIdleOnceStream);
            StartStream(g_pIdleLoopStream);
            break;
        case SOUND_IDLE_ONCE:
            FSOUND_Stream_Stop(g_pIdleLoopStream);
            StartStream(g_pIdleOnceStream);
            break;
        // Fire and prepare stop nothing and play over a running loop. They do become the current
        // channel, so a PauseSound that follows pauses them and not the loop.
        case SOUND_FIRE:
            StartStream(g_pFireStream);
            break;
        case SOUND_PREPARE:
            StartStream(g_pPrepareStream);
            break;
        case SOUND_GAME_OVER:
            // Silences every channel, samples included, so that the closing sound is heard alone.
            FSOUND_StopSound(FSOUND_ALL);
            FSOUND_Stream_Stop(g_pSpareStream);
            StartStream(g_pGameOverStream);
            break;
        case SOUND_TANK:
            // The two loops exclude each other: starting the tank ends the idle loop, and
            // SOUND_IDLE does the reverse.
            FSOUND_Stream_Stop(g_pIdleLoopStream);
            StartStream(g_pTankStream);
            break;
        default:
            break;
    }
    // Every request, even one that starts nothing, resumes the current
    // channel at full volume: this is what ends a pause.
    FSOUND_SetVolume(g_nSoundChannel, 255);
    FSOUND_SetSFXMasterVolume(255);
    FSOUND_SetPaused(g_nSoundChannel, FALSE);
}

void PauseSound() { FSOUND_SetPaused(g_nSoundChannel, TRUE); }

void StopSpareSound() { FSOUND_Stream_Stop(g_pSpareStream); }

void ShutdownSound() {
    // The handles keep their old values after being freed, so nothing may be played again until
    // InitialiseSound has reloaded them.
    FSOUND_Sample_Free(g_pFireSample);
    FSOUND_Sample_Free(g_pExplode5Sample);
    FSOUND_Sample_Free(g_pExplode4Sample);
    FSOUND_Sample_Free(g_pScifi5Sample);
    FSOUND_Sample_Free(g_pRocketLauncherSample);

    FSOUND_Stream_Close(g_pFireStream);
    FSOUND_Stream_Close(g_pPrepareStream);
    FSOUND_Stream_Close(g_pTankStream);
    FSOUND_Stream_Close(g_pIdleLoopStream);
    FSOUND_Stream_Close(g_pIdleOnceStream);
    FSOUND_Stream_Close(g_pGameOverStream);

    // Comes last, because the calls above still need the library open.
    FSOUND_Close();
}
