// The FSOUND stand-in on SDL's dummy audio driver: loading, channels,
// streams that keep playing when asked again, volume, pause and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fsound.h"
#include "platform/testing.h"
#include "wav_file.h"

namespace {

using namespace platform::testing;
using test_sound::TempFolder;
using test_sound::WavBytes;
using test_sound::WriteFile;

// Each test begins with the sound state reset, two files of the same bytes in a temporary folder
// and a system opened with 32 channels. The tests call the FSOUND functions as the game would,
// then read the outcome back through queries such as SoundChannelState and LoadedSoundFiles. A
// test that needs other settings calls FSOUND_Close and then Init again.
class FsoundTest : public ::testing::Test {
protected:
    // The reset comes before Init, so that no channel, sound or setting of an earlier test shows
    // in this one. If the assertion fails, GoogleTest skips the test's body but still runs
    // TearDown.
    void SetUp() override {
        ResetSound();
        WriteFile(folder.Path() / "a.wav", WavBytes());
        WriteFile(folder.Path() / "b.wav", WavBytes());
        ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
    }
    // Runs before the folder member is destroyed, so the sounds are let go while their files'
    // folder still exists.
    void TearDown() override { ResetSound(); }

    // The handle is returned unchecked, null included, because some tests expect the load to fail.
    // FSOUND_FREE leaves the choice of the sample slot to the library.
    FSOUND_SAMPLE* LoadSample(const char* name = "a.wav", unsigned int mode = FSOUND_HW2D) {
        return FSOUND_Sample_Load(FSOUND_FREE, folder.File(name).c_str(), mode, 0, 0);
    }
    // Takes the mode first and the name second, the reverse of LoadSample, and loops unless told
    // otherwise.
    FSOUND_STREAM* OpenStream(unsigned int mode = FSOUND_LOOP_NORMAL, const char* name = "a.wav") {
        return FSOUND_Stream_Open(folder.File(name).c_str(), mode, 0, 0);
    }
    // What a channel shows of a stream just started paused on it.
    static void ExpectStartedPaused(int channel, bool looping) {
        // One copy is taken, so that the checks below all judge the same moment of the channel.
        const SoundChannel c = SoundChannelState(channel);
        EXPECT_TRUE(c.playing);
        EXPECT_TRUE(c.paused);
        EXPECT_TRUE(c.stream);
        EXPECT_EQ(c.looping, looping);
    }

    TempFolder folder;
};

TEST_F(FsoundTest, InitOpensTheAskedNumberOfChannels) {
    EXPECT_TRUE(SoundInitialised());
    EXPECT_EQ(SoundChannelCount(), 32);
    EXPECT_TRUE(PlayingChannels().empty());
    // Closing drops the mix rate to 0, and the next Init works with new figures, 4 channels at
    // 22050, so nothing of the first opening sticks.
    FSOUND_Close();
    EXPECT_FALSE(SoundInitialised());
    EXPECT_EQ(SoundMixRate(), 0);
    EXPECT_TRUE(FSOUND_Init(22050, 4, 0));
    EXPECT_EQ(SoundChannelCount(), 4);
    EXPECT_EQ(SoundMixRate(), 22050);
}

TEST_F(FsoundTest, InitRefusesImpossibleSettings) {
    // Closed first, since the system opened in SetUp would otherwise keep SoundInitialised true
    // whatever the refused calls did.
    FSOUND_Close();
    // Each pair is a mix rate and a channel count with just one of them impossible: three bad
    // rates beside the usual 32 channels, then three bad counts beside the usual 44000.
    const int bad[][2] = {{0, 32},    {-44100, 32}, {1000000, 32},
                          {44000, 0}, {44000, -1},  {44000, 100000}};
    for (const auto& settings : bad) {
        EXPECT_FALSE(FSOUND_Init(settings[0], settings[1], 0)) << settings[0] << " " << settings[1];
        EXPECT_FALSE(SoundInitialised());
    }
}

TEST_F(FsoundTest, SamplesPlayOnTheLowestFreeChannel) {
    FSOUND_SAMPLE* pA = LoadSample("a.wav");
    FSOUND_SAMPLE* pB = LoadSample("b.wav");
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pA), 0);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pA), 1)
        << "the same sample again takes another channel";
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pB), 2);
    // Channels 0 and 2 go on playing, so this opens a gap between them. The next sound must fill
    // the gap at 1 and not go on to 3.
    ASSERT_TRUE(FSOUND_StopSound(1));
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pB), 1) << "a stopped channel is free again";

    // Channel 2 has been left alone since b.wav started on it, so it shows what a plain sample
    // starts with: running, not looping, at the full volume of 255.
    const SoundChannel c = SoundChannelState(2);
    EXPECT_TRUE(c.playing);
    EXPECT_FALSE(c.paused);
    EXPECT_FALSE(c.stream);
    EXPECT_FALSE(c.looping);
    EXPECT_EQ(c.volume, 255);
    EXPECT_EQ(c.file, folder.File("b.wav"));
}

TEST_F(FsoundTest, SampleOnANamedChannelReplacesWhatPlaysThere) {
    FSOUND_SAMPLE* pA = LoadSample("a.wav");
    FSOUND_SAMPLE* pB = LoadSample("b.wav");
    ASSERT_EQ(FSOUND_PlaySound(5, pA), 5);
    ASSERT_EQ(FSOUND_PlaySound(5, pB), 5);
    EXPECT_EQ(SoundChannelState(5).file, folder.File("b.wav"));
    // The list must be exactly channel 5: the second sound took the first one's place and did not
    // move to another channel.
    EXPECT_EQ(PlayingChannels(), std::vector<int>{5});
    // With 32 channels the numbers run from 0 to 31, so 32 is the first one refused. FSOUND_ALL is
    // no single channel either, so it cannot be played on.
    EXPECT_EQ(FSOUND_PlaySound(32, pA), -1) << "past the last channel";
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_ALL, pA), -1);
}

TEST_F(FsoundTest, AllChannelsBusyLeavesNoFreeChannel) {
    // Opened again with two channels, so that two sounds fill it and the third request gets -1 in
    // place of a channel number.
    FSOUND_Close();
    ASSERT_TRUE(FSOUND_Init(44000, 2, 0));
    FSOUND_SAMPLE* pA = LoadSample();
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pA), 0);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pA), 1);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pA), -1);
}

TEST_F(FsoundTest, FilesThatCannotBeLoadedGiveNullHandles) {
    // Three ways to fail: a file that was never written, one of 4000 equal bytes that hold no
    // sound, and one with no bytes at all.
    WriteFile(folder.Path() / "noise.wav", std::vector<char>(4000, 'x'));
    WriteFile(folder.Path() / "empty.wav", {});
    for (const char* name : {"missing.wav", "noise.wav", "empty.wav"}) {
        EXPECT_EQ(LoadSample(name), nullptr) << name;
        EXPECT_EQ(OpenStream(FSOUND_LOOP_OFF, name), nullptr) << name;
    }
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Stream_Open(nullptr, 0, 0, 0), nullptr);
    // A failed load must leave no entry behind, or the list would show sounds that nobody holds a
    // handle to.
    EXPECT_TRUE(LoadedSoundFiles().empty());
}

TEST_F(FsoundTest, OffsetAndLengthPickAPartOfTheFile) {
    // The packed file is 100 bytes of filler, the whole WAV, then 50 bytes of filler, so the sound
    // is found only at offset 100 with the WAV's own length.
    std::vector<char> bytes(100, 'j');  // something else comes before the sound
    const std::vector<char> wav = WavBytes(1.0);
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    bytes.insert(bytes.end(), 50, 'k');
    WriteFile(folder.Path() / "packed.bin", bytes);
    const std::string packed = folder.File("packed.bin");
    const int length = static_cast<int>(wav.size());

    // With offset 0 reading starts at the filler, and the load fails although a good sound lies
    // further in.
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, packed.c_str(), 0, 0, 0), nullptr);
    EXPECT_NE(FSOUND_Sample_Load(FSOUND_FREE, packed.c_str(), 0, 100, length), nullptr);
    EXPECT_NE(FSOUND_Stream_Open(packed.c_str(), FSOUND_LOOP_OFF, 100, length), nullptr);
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, packed.c_str(), 0, 1000000, 0), nullptr)
        << "an offset past the end";
    // A negative offset is refused in the same way as one past the end.
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, packed.c_str(), 0, -5, 0), nullptr);
}

TEST_F(FsoundTest, Mp3FilesLoad) {
    const std::string mp3 = std::string(TREADMOOR_RUN_DIR) + "/Sounds/rocket_launcher.mp3";
    // The MP3 lies in the run folder and not in the temporary one. Where it has not been made the
    // test is skipped and does not fail.
    if (!std::ifstream(mp3)) GTEST_SKIP() << "no MP3 made by the asset tool at " << mp3;
    FSOUND_SAMPLE* pSample = FSOUND_Sample_Load(FSOUND_FREE, mp3.c_str(), FSOUND_HW2D, 0, 0);
    ASSERT_NE(pSample, nullptr);
    EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
}

TEST_F(FsoundTest, SampleLoadedIntoAUsedSlotReplacesTheOldOne) {
    // Naming slot 3, where the other tests pass FSOUND_FREE, lets the second load below land on
    // the same slot.
    FSOUND_SAMPLE* pOld = FSOUND_Sample_Load(3, folder.File("a.wav").c_str(), 0, 0, 0);
    ASSERT_NE(pOld, nullptr);
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pOld), 0);
    FSOUND_SAMPLE* pNew = FSOUND_Sample_Load(3, folder.File("b.wav").c_str(), 0, 0, 0);
    ASSERT_NE(pNew, nullptr);
    // One entry and not two: loading over the slot freed the old sample, so pOld must not be used
    // as a live handle from here on.
    EXPECT_EQ(LoadedSoundFiles(), std::vector<std::string>{folder.File("b.wav")});
    EXPECT_FALSE(SoundChannelState(0).playing) << "the replaced sample stopped";
    // Slot numbers far too large or negative give null, just as an unreadable file does.
    EXPECT_EQ(FSOUND_Sample_Load(100000, folder.File("a.wav").c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_Sample_Load(-7, folder.File("a.wav").c_str(), 0, 0, 0), nullptr);
}

TEST_F(FsoundTest, StreamStartsPausedOnAFreeChannelAndKeepsPlayingWhenAskedAgain) {
    // The sample holds channel 0, so the stream has to take channel 1. A stream that wrongly used
    // a fixed channel 0 would show up.
    FSOUND_SAMPLE* pSample = LoadSample();
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    FSOUND_STREAM* pStream = OpenStream(FSOUND_LOOP_NORMAL);
    ASSERT_NE(pStream, nullptr);

    const int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE);
    ASSERT_EQ(channel, 1);
    ExpectStartedPaused(channel, true);
    ASSERT_TRUE(FSOUND_SetPaused(channel, FALSE));
    // 40 differs from the 255 a new sound starts with, so a hidden restart in the loop below would
    // show in the volume too.
    FSOUND_SetVolume(channel, 40);

    // As the engine loop is asked for on every frame.
    for (int frame = 0; frame < 50; ++frame) {
        // The TRUE here asks for a paused start, yet the stream is already running, so the call
        // only reports its channel. Both play calls are made 50 times, and the start count must
        // still be 1.
        ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE), channel);
        ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), channel);
    }
    EXPECT_EQ(StreamStarts(pStream), 1) << "never started again from the top";
    const SoundChannel c = SoundChannelState(channel);
    EXPECT_FALSE(c.paused) << "asking again does not pause it";
    EXPECT_EQ(c.volume, 40);

    // Stopping gives the channel up, so StreamChannel reads -1. The next play counts as a new
    // start; it gets channel 1 again because the sample still holds 0, and Stream_Play starts it
    // without a pause.
    ASSERT_TRUE(FSOUND_Stream_Stop(pStream));
    EXPECT_EQ(StreamChannel(pStream), -1);
    EXPECT_FALSE(SoundChannelState(channel).playing);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), channel);
    EXPECT_EQ(StreamStarts(pStream), 2) << "a stopped stream starts again from the top";
    EXPECT_FALSE(SoundChannelState(channel).paused);
}

TEST_F(FsoundTest, StreamWhoseChannelWasTakenStartsAgain) {
    FSOUND_STREAM* pStream = OpenStream(FSOUND_LOOP_OFF);
    FSOUND_SAMPLE* pSample = LoadSample("b.wav");
    ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), 0);
    EXPECT_FALSE(SoundChannelState(0).looping);
    // Playing on channel 0 by number pushes the stream off without any call on the stream itself,
    // and the stream has to notice that it has no channel left.
    ASSERT_EQ(FSOUND_PlaySound(0, pSample), 0);
    EXPECT_EQ(StreamChannel(pStream), -1);
    // The sample now holds channel 0, so the stream moves to 1. This is its second start, not a
    // continuation of the first.
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), 1);
    EXPECT_EQ(StreamStarts(pStream), 2);
}

TEST_F(FsoundTest, VolumeIsHeldPerChannelWithinItsRange) {
    FSOUND_SAMPLE* pSample = LoadSample();
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 1);
    struct Case {
        int set;
        int held;
    };
    // Volumes are clamped to 0 to 255 and not refused: 300 is held as 255 and -4 as 0, and the
    // call still returns true.
    for (const Case& c :
         {Case{100, 100}, Case{0, 0}, Case{255, 255}, Case{300, 255}, Case{-4, 0}}) {
        ASSERT_TRUE(FSOUND_SetVolume(0, c.set));
        EXPECT_EQ(SoundChannelState(0).volume, c.held) << c.set;
    }
    EXPECT_EQ(SoundChannelState(1).volume, 255) << "the other channel is untouched";
    // FSOUND_ALL reaches idle channels as well: nothing plays on channel 31, yet it holds 77
    // afterwards.
    ASSERT_TRUE(FSOUND_SetVolume(FSOUND_ALL, 77));
    EXPECT_EQ(SoundChannelState(0).volume, 77);
    EXPECT_EQ(SoundChannelState(31).volume, 77);
    // Starting a sound puts the channel back from 77 to 255, so a caller has to set the volume
    // after the play call, not before.
    EXPECT_EQ(FSOUND_PlaySound(0, pSample), 0);
    EXPECT_EQ(SoundChannelState(0).volume, 255) << "a new sound plays at full volume";

    FSOUND_SetSFXMasterVolume(100);
    EXPECT_EQ(SfxMasterVolume(), 100);
    // The master volume has the same upper limit as a channel: 999 is held as 255.
    FSOUND_SetSFXMasterVolume(999);
    EXPECT_EQ(SfxMasterVolume(), 255);
}

TEST_F(FsoundTest, PauseAllHoldsSamplesAndStreamsAndResumeAllLetsThemGo) {
    FSOUND_SAMPLE* pSample = LoadSample();
    FSOUND_STREAM* pStream = OpenStream();
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), 1);

    ASSERT_TRUE(FSOUND_SetPaused(1, TRUE));
    EXPECT_FALSE(SoundChannelState(0).paused) << "only the named channel";
    EXPECT_TRUE(SoundChannelState(1).paused);

    // Channel 1 is paused already and must stay so while channel 0 joins it; pausing all is not a
    // toggle.
    ASSERT_TRUE(FSOUND_SetPaused(FSOUND_ALL, TRUE));
    EXPECT_TRUE(SoundChannelState(0).paused);
    EXPECT_TRUE(SoundChannelState(1).paused);
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1})) << "paused sounds are still on";

    // Resuming all also lets go channel 1, which had been paused by its own number before
    // everything was paused.
    ASSERT_TRUE(FSOUND_SetPaused(FSOUND_ALL, FALSE));
    EXPECT_FALSE(SoundChannelState(0).paused);
    EXPECT_FALSE(SoundChannelState(1).paused);
}

TEST_F(FsoundTest, StopAllSilencesSamplesAndStreams) {
    FSOUND_SAMPLE* pSample = LoadSample();
    FSOUND_STREAM* pStream = OpenStream();
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, pStream), 0);
    // The same sample twice and the stream once make three channels in use.
    ASSERT_EQ(PlayingChannels().size(), 3u);
    ASSERT_TRUE(FSOUND_StopSound(FSOUND_ALL));
    EXPECT_TRUE(PlayingChannels().empty());
    // The stream was stopped through its channel and not through FSOUND_Stream_Stop, and it must
    // still know that it no longer has one.
    EXPECT_EQ(StreamChannel(pStream), -1);
}

// The game hands over null handles and channel -1 whenever a sound failed to
// load or no stream has started: every call takes them and does nothing.
TEST_F(FsoundTest, NullHandlesAndChannelMinusOneDoNothing) {
    // A sound at volume 10 on channel 0 serves as a witness: a call that took -1 for channel 0 or
    // for all channels would stop it, pause it or raise it to 255.
    FSOUND_SAMPLE* pSample = LoadSample();
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_TRUE(FSOUND_SetVolume(0, 10));

    // Calls that give a channel number answer -1, while those that give a success flag answer
    // false.
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
    EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, nullptr, nullptr, TRUE), -1);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, nullptr), -1);
    EXPECT_FALSE(FSOUND_Stream_Stop(nullptr));
    EXPECT_FALSE(FSOUND_Stream_Close(nullptr));
    FSOUND_Sample_Free(nullptr);
    EXPECT_FALSE(FSOUND_SetVolume(-1, 255));
    EXPECT_FALSE(FSOUND_SetPaused(-1, TRUE));
    EXPECT_FALSE(FSOUND_StopSound(-1));

    EXPECT_EQ(PlayingChannels(), std::vector<int>{0});
    EXPECT_EQ(SoundChannelState(0).volume, 10);
    EXPECT_FALSE(SoundChannelState(0).paused);
}

TEST_F(FsoundTest, FreedAndClosedHandlesStopTheirSoundsAndAreIgnoredAfterwards) {
    FSOUND_SAMPLE* pSample = LoadSample("a.wav");
    FSOUND_STREAM* pStream = OpenStream(FSOUND_LOOP_NORMAL, "b.wav");
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    ASSERT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), 1);
    // Freeing or closing a sound that still plays stops it first, so no channel goes on with a
    // sound that is gone.
    FSOUND_Sample_Free(pSample);
    EXPECT_FALSE(SoundChannelState(0).playing);
    EXPECT_TRUE(FSOUND_Stream_Close(pStream));
    EXPECT_FALSE(SoundChannelState(1).playing);
    EXPECT_TRUE(LoadedSoundFiles().empty());

    // The game keeps its handles after freeing them.
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), -1);
    // Both pointers are stale by now. Playing gives -1, a second close gives false, and the second
    // free at the end must simply return.
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), -1);
    EXPECT_FALSE(FSOUND_Stream_Close(pStream));
    FSOUND_Sample_Free(pSample);
}

// a.wav and b.wav hold the same bytes: whichever of the sounds made from
// them goes first, the others still play, and the last going frees it all.
TEST_F(FsoundTest, SoundsOfTheSameBytesPlayOnWhenOneOfThemGoes) {
    // Each round makes the three sounds afresh and lets a different one go first: 0 the sample, 1
    // the looping stream, 2 the stream that plays once.
    for (int first = 0; first < 3; ++first) {
        FSOUND_SAMPLE* pSample = LoadSample("a.wav");
        FSOUND_STREAM* pLoop = OpenStream(FSOUND_LOOP_NORMAL, "a.wav");
        FSOUND_STREAM* pOnce = OpenStream(FSOUND_LOOP_OFF, "b.wav");
        ASSERT_TRUE(pSample && pLoop && pOnce);
        bool gone[3] = {};
        // Lets a sound go with the call that fits its sort and marks it in gone, so that no sound
        // is played or released after it went.
        auto letGo = [&](int which) {
            if (which == 0) FSOUND_Sample_Free(pSample);
            if (which == 1) {
                EXPECT_TRUE(FSOUND_Stream_Close(pLoop));
            }
            if (which == 2) {
                EXPECT_TRUE(FSOUND_Stream_Close(pOnce));
            }
            gone[which] = true;
        };
        letGo(first);
        // Empties the channels, so that the two sounds left start counting from channel 0 again.
        FSOUND_StopSound(FSOUND_ALL);
        if (!gone[0]) {
            EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, pSample), 0) << first;
        }
        if (!gone[1]) {
            EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, pLoop), 0) << first;
        }
        if (!gone[2]) {
            EXPECT_GE(FSOUND_Stream_Play(FSOUND_FREE, pOnce), 0) << first;
        }
        int playing = 0;
        // Three sounds need no more than channels 0 to 2. With one gone, exactly two of these must
        // be playing.
        for (int ch = 0; ch < 3; ++ch) playing += SoundChannelState(ch).playing ? 1 : 0;
        EXPECT_EQ(playing, 2) << first;
        // The two left go in index order. Only after the last one may the list be empty, which
        // also gives the next round a clean start.
        for (int which = 0; which < 3; ++which) {
            if (!gone[which]) letGo(which);
        }
        EXPECT_TRUE(LoadedSoundFiles().empty()) << first;
    }
    // Made again after all went, the sound is whole.
    FSOUND_SAMPLE* pAgain = LoadSample("b.wav");
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pAgain), 0);
    EXPECT_TRUE(SoundChannelState(0).playing);
}

TEST_F(FsoundTest, CloseFreesEverythingAndLaterCallsDoNothing) {
    FSOUND_SAMPLE* pSample = LoadSample();
    FSOUND_STREAM* pStream = OpenStream();
    ASSERT_GE(FSOUND_Stream_Play(FSOUND_FREE, pStream), 0);
    // Neither handle was freed beforehand: closing the system frees the sounds itself, so both
    // pointers are stale below.
    FSOUND_Close();
    EXPECT_FALSE(SoundInitialised());
    EXPECT_TRUE(LoadedSoundFiles().empty());
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), -1);
    EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, FALSE), -1);
    EXPECT_FALSE(FSOUND_SetVolume(0, 1));
    EXPECT_FALSE(FSOUND_SetPaused(FSOUND_ALL, TRUE));
    EXPECT_FALSE(FSOUND_StopSound(FSOUND_ALL));
    EXPECT_EQ(LoadSample(), nullptr) << "nothing loads before Init";
    // Closing a system that is already closed must do no harm; TearDown follows it with a reset as
    // well.
    FSOUND_Close();
}

TEST_F(FsoundTest, OutputAndMixerAreChosenBeforeInit) {
    // SetUp has already called Init, so the output can no longer be changed. After the Close
    // below, the same call is accepted.
    EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND)) << "too late once initialised";
    FSOUND_Close();
    EXPECT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    EXPECT_TRUE(FSOUND_SetMixer(FSOUND_MIXER_AUTODETECT));
    // Mixer and stream buffer size are set while the system is closed too, and Init must still
    // succeed with these choices in place.
    EXPECT_TRUE(FSOUND_Stream_SetBufferSize(1000));
    ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
}

// The game's own sounds, MP3 and WAV, opened as the game opens them: each
// plays from its first request, loops as its mode says, keeps playing when
// asked again and stops when told, whether or not its decoding was done.
struct GameStreamCase {
    // Becomes the end of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    const char* file;
    // The test compares this with FSOUND_LOOP_NORMAL for equality, so a case that combined it with
    // other flags would be expected not to loop.
    unsigned int mode;
};

// Joins the fixture with a parameter, so SetUp opens the system afresh for each case.
class FsoundGameStreamTest : public FsoundTest, public ::testing::WithParamInterface<GameStreamCase> {};

TEST_P(FsoundGameStreamTest, PlaysLoopsAndStopsFromItsFirstRequest) {
    const std::string file = std::string(TREADMOOR_RUN_DIR) + "/" + GetParam().file;
    if (!std::ifstream(file)) GTEST_SKIP() << "no sound made by the asset tool at " << file;
    FSOUND_STREAM* pStream = FSOUND_Stream_Open(file.c_str(), GetParam().mode, 0, 0);
    ASSERT_NE(pStream, nullptr);
    const int channel = FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE);
    // Nothing else plays in this test, so the stream must get channel 0, and get it again after
    // the stop.
    ASSERT_EQ(channel, 0);
    ExpectStartedPaused(channel, GetParam().mode == FSOUND_LOOP_NORMAL);
    EXPECT_EQ(SoundChannelState(channel).file, file);
    ASSERT_TRUE(FSOUND_SetPaused(channel, FALSE));
    // Asked for paused while it runs, the stream keeps its channel, its single start and its
    // running state.
    EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE), channel);
    EXPECT_EQ(StreamStarts(pStream), 1);
    EXPECT_FALSE(SoundChannelState(channel).paused);
    ASSERT_TRUE(FSOUND_Stream_Stop(pStream));
    EXPECT_FALSE(SoundChannelState(channel).playing);
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), channel);
    EXPECT_EQ(StreamStarts(pStream), 2);
    EXPECT_TRUE(FSOUND_Stream_Close(pStream));
}

// The same MP3 stands here with both modes, which shows that looping follows the mode and not the
// file.
INSTANTIATE_TEST_SUITE_P(
    GameFiles, FsoundGameStreamTest,
    ::testing::Values(GameStreamCase{"PrepareMp3", "sounds/prepare.mp3", FSOUND_LOOP_OFF},
                      GameStreamCase{"PrepareMp3Looping", "sounds/prepare.mp3", FSOUND_LOOP_NORMAL},
                      GameStreamCase{"TankWavLooping", "sounds/Tank.WAV", FSOUND_LOOP_NORMAL},
                      GameStreamCase{"GameOverWav", "sounds/GAMEOVER.WAV", FSOUND_LOOP_OFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FsoundTest, SoundsFreedOrClosedWhileStillDecodingLeaveNothingBehind) {
    // Long and at another rate than the mixer's, so that decoding takes a
    // while and most of these are still waiting for it when they go.
    WriteFile(folder.Path() / "long.wav", WavBytes(20.0, 22050));
    // The second round shows that Init works again after a Close that came while sounds were still
    // waiting.
    for (int round = 0; round < 2; ++round) {
        std::vector<FSOUND_SAMPLE*> samples;
        std::vector<FSOUND_STREAM*> streams;
        for (int i = 0; i < 6; ++i) {
            samples.push_back(LoadSample("long.wav"));
            streams.push_back(OpenStream(FSOUND_LOOP_NORMAL, "long.wav"));
            ASSERT_NE(samples.back(), nullptr);
            ASSERT_NE(streams.back(), nullptr);
        }
        FSOUND_Sample_Free(samples[0]);
        EXPECT_TRUE(FSOUND_Stream_Close(streams[0]));
        // Six samples and six streams make 12, less one of each makes 10. The list has an entry
        // for each sound, though they all come from one file.
        EXPECT_EQ(LoadedSoundFiles().size(), 10u);
        FSOUND_Close();
        EXPECT_TRUE(LoadedSoundFiles().empty());
        ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
    }
    FSOUND_STREAM* pStream = OpenStream(FSOUND_LOOP_OFF, "long.wav");
    EXPECT_EQ(FSOUND_Stream_Play(FSOUND_FREE, pStream), 0);
    EXPECT_TRUE(SoundChannelState(0).playing);
}

// Without an audio device, or with none asked for, everything works the
// same and only the sound is missing.
struct SilentCase {
    const char* name;
    // Whether opening the audio device is made to fail. It is set before Init, which is where the
    // device is needed.
    bool failDevice;
    int output;
};

class FsoundSilentTest : public FsoundTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(FsoundSilentTest, SoundsLoadAndPlaySilently) {
    // The output can be chosen only while the system is closed, so the order is close, set up the
    // case, then Init.
    FSOUND_Close();
    FailAudioDevice(GetParam().failDevice);
    ASSERT_TRUE(FSOUND_SetOutput(GetParam().output));
    ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
    // Init succeeds all the same, so a caller learns of the missing sound only from here. Channels
    // are still handed out as usual, 0 and then 1.
    EXPECT_TRUE(SoundSilent());
    FSOUND_SAMPLE* pSample = LoadSample();
    FSOUND_STREAM* pStream = OpenStream();
    ASSERT_NE(pSample, nullptr);
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, pSample), 0);
    EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, pStream, nullptr, TRUE), 1);
    EXPECT_TRUE(SoundChannelState(1).paused);
}

// Each case has one cause of silence: a failing device with a real output asked for, and a working
// device with no output asked for.
INSTANTIATE_TEST_SUITE_P(NoDevice, FsoundSilentTest,
                         ::testing::Values(SilentCase{"NoDevice", true, FSOUND_OUTPUT_DSOUND},
                                           SilentCase{"NoSoundOutput", false,
                                                      FSOUND_OUTPUT_NOSOUND}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
