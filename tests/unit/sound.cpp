// The game's sounds: loading, PlayGameSound's stop and start table, the
// current channel with pause and resume, and shutdown, on the dummy driver.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing.h"
#include "shell/Sound.h"
#include "wav_file.h"

namespace {

using namespace platform::testing;
using test_sound::TempFolder;
using test_sound::WavBytes;
using test_sound::WriteFile;

// Nine files feed the eleven loads the first test counts, because a file may be loaded more than
// once: fire.wav gives both g_pFireSample and g_pFireStream. The spelling, with its mix of Sounds
// and sounds, matters on a case-sensitive file system, where these are two folders.
const char* const kSoundFiles[] = {
    "Sounds/fire.wav",    "Sounds/explode4.wav",        "Sounds/explode5.wav",
    "Sounds/scifi5.wav",  "Sounds/rocket_launcher.mp3", "Sounds/idle.wav",
    "sounds/prepare.mp3", "sounds/GAMEOVER.WAV",        "sounds/Tank.WAV",
};

// The handles are globals that ShutdownSound leaves set, so without this a test could find the
// pointers of the one before it. Nothing is freed here; SetUp and TearDown both call ResetSound
// first.
void ForgetSoundHandles() {
    for (FSOUND_SAMPLE** pp : {&g_pFireSample, &g_pExplode4Sample, &g_pExplode5Sample,
                               &g_pScifi5Sample, &g_pRocketLauncherSample})
        *pp = nullptr;
    for (FSOUND_STREAM** pp : {&g_pIdleLoopStream, &g_pIdleOnceStream, &g_pFireStream,
                               &g_pPrepareStream, &g_pGameOverStream, &g_pTankStream,
                               &g_pSpareStream})
        *pp = nullptr;
    // -1 stands for no current channel, since real channel numbers start at 0.
    g_nSoundChannel = -1;
}

// The game runs in a folder of its own: the sounds lie at the paths it opens.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSound();
        ForgetSoundHandles();
        // Has to be read before the switch below, because TearDown returns to it.
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    void TearDown() override {
        // Members are destroyed after TearDown, so the process has already left the folder when
        // the destructor of TempFolder runs.
        std::filesystem::current_path(previousFolder);
        ResetSound();
        ForgetSoundHandles();
    }

    // The MP3 names hold WAV data here: the loader goes by the contents.
    void WriteAllSounds() {
        for (const char* name : kSoundFiles) WriteFile(folder.Path() / name, WavBytes());
    }

    // A stream without a channel reports a negative number. A paused stream keeps its channel and
    // so still counts as playing.
    static bool Playing(FSOUND_STREAM* pStream) { return StreamChannel(pStream) >= 0; }

    TempFolder folder;
    std::filesystem::path previousFolder;
};

TEST_F(SoundTest, InitialiseLoadsFiveSamplesAndSixStreams) {
    WriteAllSounds();
    InitialiseSound();
    ASSERT_TRUE(SoundInitialised());
    EXPECT_EQ(SoundMixRate(), 44000) << "the game mixes at 44000 Hz, not the CD rate";
    EXPECT_EQ(SoundChannelCount(), 32);
    for (FSOUND_SAMPLE* p : {g_pFireSample, g_pExplode4Sample, g_pExplode5Sample, g_pScifi5Sample,
                             g_pRocketLauncherSample})
        EXPECT_NE(p, nullptr);
    for (FSOUND_STREAM* p : {g_pIdleLoopStream, g_pIdleOnceStream, g_pFireStream, g_pPrepareStream,
                             g_pGameOverStream, g_pTankStream})
        EXPECT_NE(p, nullptr);
    // No file belongs to the spare stream, so its handle stays null even when each listed file is
    // present.
    EXPECT_EQ(g_pSpareStream, nullptr);
    EXPECT_EQ(LoadedSoundFiles().size(), 11u);
    EXPECT_EQ(g_nSoundChannel, -1);
    EXPECT_TRUE(PlayingChannels().empty());
    EXPECT_EQ(SfxMasterVolume(), 100) << "until the first PlayGameSound";
}

// Which streams each sound number stops and which one it starts.
struct PlayCase {
    int nSound;
    // Addresses of the handles, not their values: the table is built before any test has opened a
    // stream, when the handles are still null. The test dereferences them after InitialiseSound.
    std::vector<FSOUND_STREAM**> stopped;
    FSOUND_STREAM** started;  // null: the number starts nothing
    bool stopsEverything;
    // Tells two cases with a null started apart. The spare number tries a start that fails, so the
    // channel becomes -1; a number such as 8 tries none, so the channel stays as it was.
    bool changesChannel;  // the current channel becomes what the start returned
};

// GoogleTest accepts just letters, digits and underscores in a test name, so the minus sign is
// spelt out: -1 gives SoundMinus1 and 8 gives Sound8.
std::string PlayCaseName(const ::testing::TestParamInfo<PlayCase>& info) {
    const int n = info.param.nSound;
    return n < 0 ? "SoundMinus" + std::to_string(-n) : "Sound" + std::to_string(n);
}

class PlayGameSoundTest : public SoundTest, public ::testing::WithParamInterface<PlayCase> {};

// Sets up a state in which a wrong stop, a missing start or a missing resume would show, makes one
// request and compares each stream, the shot and the current channel with the table row.
TEST_P(PlayGameSoundTest, StopsAndStartsItsStreamsAndResumesTheCurrentChannel) {
    const PlayCase& c = GetParam();
    WriteAllSounds();
    InitialiseSound();
    FSOUND_STREAM** const all[] = {&g_pIdleLoopStream, &g_pIdleOnceStream, &g_pFireStream,
                                   &g_pPrepareStream, &g_pGameOverStream, &g_pTankStream};
    // Before: every stream but the one to start plays, a shot sounds, and
    // the current channel is one that a pause left quiet.
    for (FSOUND_STREAM** pp : all) {
        // The stream to be started is left silent, so finding it playing afterwards proves that
        // the request started it.
        if (pp != c.started) {
            ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, *pp), 0);
        }
    }
    // A sample channel belongs to no stream, so it shows whether a request stops the listed
    // streams or all that sounds.
    const int shotChannel = FSOUND_PlaySound(FSOUND_FREE, g_pFireSample);
    ASSERT_GE(shotChannel, 0);
    // The current stream must already be playing, so it cannot be the one left silent above. Fire
    // and prepare also appear in no stop list, so the paused channel outlives each request but the
    // one that stops everything.
    FSOUND_STREAM* const pCurrent = c.started == &g_pFireStream ? g_pPrepareStream : g_pFireStream;
    g_nSoundChannel = StreamChannel(pCurrent);
    // Any value below 255 would do: the later check for 255 then shows that the request raised the
    // volume.
    FSOUND_SetVolume(g_nSoundChannel, 30);
    PauseSound();
    // Kept aside because PlayGameSound may overwrite g_nSoundChannel.
    const int previousChannel = g_nSoundChannel;

    PlayGameSound(c.nSound);

    for (size_t i = 0; i < std::size(all); ++i) {
        FSOUND_STREAM** pp = all[i];
        // For SOUND_IDLE the tank and idle-once streams count as stopped, the idle loop is the
        // started one, and fire, prepare and game over must play on.
        const bool stopped = c.stopsEverything ||
                             std::find(c.stopped.begin(), c.stopped.end(), pp) != c.stopped.end();
        if (pp == c.started) {
            EXPECT_TRUE(Playing(*pp)) << "the started stream";
        } else {
            EXPECT_EQ(Playing(*pp), !stopped) << "stream " << i;
        }
    }
    EXPECT_EQ(SoundChannelState(shotChannel).playing, !c.stopsEverything) << "the shot";

    if (c.started) {
        EXPECT_EQ(g_nSoundChannel, StreamChannel(*c.started));
    } else if (c.changesChannel) {
        EXPECT_EQ(g_nSoundChannel, -1) << "starting the spare stream that was never opened";
    } else {
        EXPECT_EQ(g_nSoundChannel, previousChannel);
    }
    // For 8, 0 and -1 this is still the channel paused above, so the checks prove that it was
    // resumed and went from volume 30 to 255.
    if (g_nSoundChannel >= 0) {
        const SoundChannel current = SoundChannelState(g_nSoundChannel);
        EXPECT_TRUE(current.playing);
        EXPECT_FALSE(current.paused);
        EXPECT_EQ(current.volume, 255);
    } else {
        EXPECT_TRUE(SoundChannelState(previousChannel).paused)
            << "channel -1 addresses nothing, so the paused stream stays paused";
    }
    // The master volume rises from its initial 100 with the numbers that start nothing, too.
    EXPECT_EQ(SfxMasterVolume(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    EverySoundNumber, PlayGameSoundTest,
    ::testing::Values(
        PlayCase{SOUND_SPARE, {}, nullptr, false, true},
        PlayCase{SOUND_IDLE, {&g_pTankStream, &g_pIdleOnceStream}, &g_pIdleLoopStream, false, true},
        PlayCase{SOUND_IDLE_ONCE, {&g_pIdleLoopStream}, &g_pIdleOnceStream, false, true},
        PlayCase{SOUND_FIRE, {}, &g_pFireStream, false, true},
        PlayCase{SOUND_PREPARE, {}, &g_pPrepareStream, false, true},
        PlayCase{SOUND_GAME_OVER, {}, &g_pGameOverStream, true, true},
        PlayCase{SOUND_TANK, {&g_pIdleLoopStream}, &g_pTankStream, false, true},
        PlayCase{8, {}, nullptr, false, false}, PlayCase{0, {}, nullptr, false, false},
        PlayCase{-1, {}, nullptr, false, false}),
    PlayCaseName);

TEST_F(SoundTest, EngineLoopAskedForEveryFramePlaysOnWithoutRestarting) {
    WriteAllSounds();
    InitialiseSound();
    PlayGameSound(SOUND_PREPARE);
    // The caller may repeat a request in each frame. Thirty requests must give one start, or the
    // loop would jump back to its beginning every time.
    for (int frame = 0; frame < 30; ++frame) PlayGameSound(SOUND_IDLE);
    EXPECT_EQ(StreamStarts(g_pIdleLoopStream), 1);
    const int idleChannel = g_nSoundChannel;
    EXPECT_TRUE(SoundChannelState(idleChannel).looping);
    EXPECT_FALSE(SoundChannelState(idleChannel).paused);

    for (int frame = 0; frame < 30; ++frame) PlayGameSound(SOUND_TANK);
    EXPECT_EQ(StreamStarts(g_pTankStream), 1);
    EXPECT_FALSE(Playing(g_pIdleLoopStream)) << "driving stops the idle loop";
    EXPECT_TRUE(SoundChannelState(g_nSoundChannel).looping);

    // The tank request stopped the idle loop, so this one has to start it anew. StreamStarts keeps
    // counting across stops, hence 2.
    PlayGameSound(SOUND_IDLE);
    EXPECT_FALSE(Playing(g_pTankStream));
    EXPECT_EQ(StreamStarts(g_pIdleLoopStream), 2) << "idling again starts the loop again";
    EXPECT_TRUE(Playing(g_pPrepareStream)) << "the engine requests leave other streams alone";
}

TEST_F(SoundTest, PauseHoldsOnlyTheCurrentChannelAndAnyRequestResumesIt) {
    WriteAllSounds();
    InitialiseSound();
    PlayGameSound(SOUND_PREPARE);
    const int prepareChannel = g_nSoundChannel;
    PlayGameSound(SOUND_IDLE);
    const int shotChannel = FSOUND_PlaySound(FSOUND_FREE, g_pExplode5Sample);
    ASSERT_GE(shotChannel, 0);

    // Pauses do not add up: after three of them a single request is enough to resume.
    for (int frame = 0; frame < 3; ++frame) PauseSound();
    EXPECT_TRUE(SoundChannelState(g_nSoundChannel).paused);
    EXPECT_FALSE(SoundChannelState(prepareChannel).paused);
    EXPECT_FALSE(SoundChannelState(shotChannel).paused);

    PlayGameSound(8);  // a number outside the table still resumes
    EXPECT_FALSE(SoundChannelState(g_nSoundChannel).paused);
    PauseSound();
    // The idle loop is playing but paused, so the request must resume it without a second start,
    // as the count of 1 below confirms.
    PlayGameSound(SOUND_IDLE);
    EXPECT_FALSE(SoundChannelState(g_nSoundChannel).paused);
    EXPECT_EQ(StreamStarts(g_pIdleLoopStream), 1);
}

TEST_F(SoundTest, SamplesPlayOnFreeChannelsBesideTheStreams) {
    WriteAllSounds();
    InitialiseSound();
    PlayGameSound(SOUND_IDLE);
    std::vector<int> channels;
    // The fire sample is in the list twice, because two shots of one sample must be able to
    // overlap on channels of their own.
    for (FSOUND_SAMPLE* p : {g_pFireSample, g_pExplode4Sample, g_pExplode5Sample, g_pScifi5Sample,
                             g_pRocketLauncherSample, g_pFireSample})
        channels.push_back(FSOUND_PlaySound(FSOUND_FREE, p));
    for (int ch : channels) {
        EXPECT_GE(ch, 0);
        EXPECT_NE(ch, g_nSoundChannel);
        EXPECT_EQ(SoundChannelState(ch).volume, 255);
    }
    // Six samples and the idle loop. Had two of them shared a channel, the count would be below 7.
    EXPECT_EQ(PlayingChannels().size(), 7u);
    EXPECT_TRUE(Playing(g_pIdleLoopStream));
}

TEST_F(SoundTest, StopSpareSoundTouchesNothingThatPlays) {
    WriteAllSounds();
    InitialiseSound();
    PlayGameSound(SOUND_TANK);
    // The spare handle is null here, and stopping it must not spill over to the current channel.
    StopSpareSound();
    EXPECT_TRUE(Playing(g_pTankStream));
}

TEST_F(SoundTest, MissingFilesLeaveNullHandlesAndTheGameGoesOn) {
    WriteFile(folder.Path() / "Sounds/fire.wav", WavBytes());  // only one sound is there
    InitialiseSound();
    EXPECT_NE(g_pFireSample, nullptr);
    EXPECT_NE(g_pFireStream, nullptr);
    for (FSOUND_SAMPLE* p : {g_pExplode4Sample, g_pExplode5Sample, g_pScifi5Sample,
                             g_pRocketLauncherSample})
        EXPECT_EQ(p, nullptr);
    for (FSOUND_STREAM* p : {g_pIdleLoopStream, g_pIdleOnceStream, g_pPrepareStream,
                             g_pGameOverStream, g_pTankStream})
        EXPECT_EQ(p, nullptr);

    // Runs the requests, the pause and the spare stop against mostly null handles; the loop passes
    // by getting through them.
    for (int n = 0; n <= 8; ++n) {
        PlayGameSound(n);
        PauseSound();
        StopSpareSound();
    }
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, g_pExplode4Sample), -1);
    PlayGameSound(SOUND_FIRE);
    EXPECT_TRUE(Playing(g_pFireStream)) << "the sound that is there still plays";
    // The fire request before this left a valid channel, so -1 shows that the failed idle start
    // replaced it instead of leaving the old number.
    PlayGameSound(SOUND_IDLE);
    EXPECT_EQ(g_nSoundChannel, -1);
    ShutdownSound();
    EXPECT_FALSE(SoundInitialised());
}

TEST_F(SoundTest, ShutdownFreesEverySoundAndClosesTheSystem) {
    WriteAllSounds();
    InitialiseSound();
    PlayGameSound(SOUND_TANK);
    // Shutdown thus happens with both a stream and a sample still sounding.
    FSOUND_PlaySound(FSOUND_FREE, g_pScifi5Sample);
    ShutdownSound();
    EXPECT_FALSE(SoundInitialised());
    EXPECT_TRUE(LoadedSoundFiles().empty());
    // The handles keep their values; a late call with them does nothing.
    EXPECT_NE(g_pTankStream, nullptr);
    // The system is closed but the pointer is not null, so a null check alone would not stop this
    // call.
    PlayGameSound(SOUND_TANK);
    PauseSound();
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, g_pFireSample), -1);
}

TEST_F(SoundTest, WithoutAnAudioDeviceTheGameSoundsRunSilently) {
    WriteAllSounds();
    // Must precede InitialiseSound, which is where the device is looked for.
    FailAudioDevice(true);
    InitialiseSound();
    EXPECT_TRUE(SoundSilent());
    ASSERT_NE(g_pTankStream, nullptr);
    PlayGameSound(SOUND_TANK);
    // Silent mode still gives the stream a channel, so the game's bookkeeping runs as it does with
    // a device.
    EXPECT_TRUE(Playing(g_pTankStream));
    ShutdownSound();
}

}  // namespace
