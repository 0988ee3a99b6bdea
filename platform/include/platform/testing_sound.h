// Test door for the FSOUND stand-in: what plays on which channel, paused
// flags, volumes and the files that are loaded. Tests run on SDL's dummy
// audio driver, which mixes in real time without a sound card.
#pragma once

#include <string>
#include <vector>

#include "platform/fsound.h"

namespace platform::testing {

struct SoundChannel {
    bool playing = false;  // a sound is on the channel, paused or not
    bool paused = false;
    bool stream = false;   // a stream rather than a sample
    bool looping = false;
    int volume = 0;        // the channel's own volume, 0 to 255
    std::string file;      // the file the sound was loaded from
};

// Closes the sound system if it is open and forgets every fault asked for.
void ResetSound();

// The default audio device fails to open, as on a machine without sound.
void FailAudioDevice(bool on);

bool SoundInitialised();
// True when no audio device could be had (or none was asked for) and the
// sound runs silently.
bool SoundSilent();
// The mixing rate FSOUND_Init opened the sound system at; 0 while it is closed.
int SoundMixRate();
int SoundChannelCount();
SoundChannel SoundChannelState(int channel);
// Channels with a sound on them, in channel order.
std::vector<int> PlayingChannels();
int SfxMasterVolume();

// Files of every sample and stream loaded and not yet freed or closed.
std::vector<std::string> LoadedSoundFiles();
// The channel a stream plays on, or -1; and how often it was started from
// its beginning.
int StreamChannel(FSOUND_STREAM* stream);
int StreamStarts(FSOUND_STREAM* stream);

}  // namespace platform::testing
