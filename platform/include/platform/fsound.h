// The slice of the FMOD 3 FSOUND interface that Treadmoor calls, on
// SDL2_mixer underneath. Samples and streams play on numbered software
// channels; a call with a null handle or a channel of -1 does nothing.
// Without an audio device everything runs as usual, only silently.
#pragma once

#include "platform/win32.h"

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

// Channel and sample-slot selectors
#define FSOUND_FREE -1       // any free channel, or a new sample slot
#define FSOUND_UNMANAGED -2  // a sample outside the slot pool
#define FSOUND_ALL -3        // every channel

// Outputs (all of them map to SDL's default device, except no sound at all)
#define FSOUND_OUTPUT_NOSOUND 0
#define FSOUND_OUTPUT_WINMM 1
#define FSOUND_OUTPUT_DSOUND 2
#define FSOUND_OUTPUT_A3D 3

// Mixers (the choice is accepted; SDL mixes)
#define FSOUND_MIXER_AUTODETECT 0
#define FSOUND_MIXER_BLENDMODE 1
#define FSOUND_MIXER_QUALITY_AUTODETECT 5

// Sample and stream modes
#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_LOOP_BIDI 0x00000004
#define FSOUND_8BITS 0x00000008
#define FSOUND_16BITS 0x00000010
#define FSOUND_MONO 0x00000020
#define FSOUND_STEREO 0x00000040
#define FSOUND_2D 0x00002000
#define FSOUND_HW2D 0x00080000
#define FSOUND_NORMAL (FSOUND_16BITS | FSOUND_MONO)

// Initialisation
signed char FSOUND_SetOutput(int outputType);
signed char FSOUND_SetMixer(int mixer);
signed char FSOUND_Stream_SetBufferSize(int ms);
signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
void FSOUND_Close();

// Samples: loaded whole from a WAV or MP3 file (offset and length, when not
// 0, pick a part of the file)
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name, unsigned int mode, int offset,
                                  int length);
void FSOUND_Sample_Free(FSOUND_SAMPLE* sample);
// Returns the channel it plays on, or -1.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample);

// Channels: a channel number, or FSOUND_ALL. Volumes run from 0 to 255.
signed char FSOUND_StopSound(int channel);
signed char FSOUND_SetVolume(int channel, int volume);
signed char FSOUND_SetPaused(int channel, signed char paused);
void FSOUND_SetSFXMasterVolume(int volume);

// Streams. Playing a stream that is already playing leaves it playing where
// it is and returns its channel.
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int mode, int offset, int length);
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT* dsp,
                         signed char startPaused);
signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream);
signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
