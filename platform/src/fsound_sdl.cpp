// FSOUND stand-in on SDL2_mixer. Every FSOUND channel is a mixer channel;
// samples and streams alike become Mix_Chunks (the game's files are short),
// so any number of streams can play at once, which Mix_Music would not
// allow. Loading only reads the file and checks that the mixer knows its
// format; the decoding (and the conversion to the mixer's rate) runs on a
// loader thread, one file after another, and the first play of a sound
// waits for its own. When no audio device can be opened the mixer runs on
// SDL's dummy driver: everything behaves the same, silently.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "failed_files.h"
#include "platform/fsound.h"
#include "platform/testing_sound.h"

namespace {

// A sound's decoded audio, made on the loader thread.
class Pcm {
public:
    explicit Pcm(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    // Waits for the decoding; null when it failed.
    Mix_Chunk* Chunk() {
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return decoded_; });
        return chunk_;
    }

    // Another sound made from the same bytes takes this audio too; false
    // once the last sound that had it let it go.
    bool Share() {
        std::lock_guard<std::mutex> lock(m_);
        if (owners_ == 0) return false;
        ++owners_;
        return true;
    }

    // The last sound that had the audio waits for the decoding and frees the
    // chunk, on the caller's thread, so that nothing of the mixer is used
    // once its sound is gone.
    void Free() {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (--owners_ > 0) return;
        }
        Mix_Chunk* chunk = Chunk();
        std::lock_guard<std::mutex> lock(m_);
        chunk_ = nullptr;
        Mix_FreeChunk(chunk);
    }

    void Decode() {
        Mix_Chunk* chunk = nullptr;
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())))
            chunk = Mix_LoadWAV_RW(rw, 1);  // the chunk holds its own decoded copy
        // The conversion to the mixer's rate and channels leaves the chunk
        // in the larger buffer it worked in; it keeps only its sound.
        if (chunk && chunk->allocated && chunk->alen > 0) {
            if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
        }
        std::lock_guard<std::mutex> lock(m_);
        chunk_ = chunk;
        bytes_ = {};
        decoded_ = true;
        done_.notify_all();
    }

private:
    std::vector<unsigned char> bytes_;
    std::mutex m_;
    std::condition_variable done_;
    bool decoded_ = false;
    Mix_Chunk* chunk_ = nullptr;
    int owners_ = 1;
};

// Decodes queued sounds in the order they were loaded, on one thread that
// lives while there is work. Never destroyed: the thread may outlive the
// statics at exit.
class Loader {
public:
    static Loader& Get() {
        static Loader* loader = new Loader;
        return *loader;
    }

    void Queue(const std::shared_ptr<Pcm>& pcm) {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(pcm);
        if (!running_) {
            running_ = true;
            std::thread(&Loader::Work, this).detach();
        }
    }

private:
    void Work() {
        for (;;) {
            std::shared_ptr<Pcm> pcm;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (queue_.empty()) {
                    running_ = false;
                    break;
                }
                pcm = std::move(queue_.front());
                queue_.pop_front();
            }
            pcm->Decode();
        }
        // Decoding and resampling leave large freed blocks with this
        // thread's heap: they go back to the system.
        malloc_trim(0);
    }

    std::mutex m_;
    std::deque<std::shared_ptr<Pcm>> queue_;
    bool running_ = false;
};

}  // namespace

struct FSOUND_SAMPLE {
    ~FSOUND_SAMPLE() { pcm->Free(); }
    std::shared_ptr<Pcm> pcm;
    std::string file;
    unsigned int mode = 0;
};

struct FSOUND_STREAM {
    ~FSOUND_STREAM() { pcm->Free(); }
    std::shared_ptr<Pcm> pcm;
    std::string file;
    unsigned int mode = 0;
    int channel = -1;  // where it was last started
    int starts = 0;
};

namespace {

constexpr int kOutputAutodetect = -1;
constexpr int kMaxChannels = 1024;
constexpr int kMaxSampleSlots = 4096;
// Far beyond any sound the game plays; a larger size (a folder reports one
// near the largest long) is not read into memory.
constexpr long kMaxSoundFileBytes = 256L << 20;

struct Channel {
    const void* owner = nullptr;  // the sample or stream last started here
    bool stream = false;
    bool looping = false;
    int volume = 255;
    std::string file;
};

struct Sound {
    int output = kOutputAutodetect;
    bool failDevice = false;  // test door

    bool initialised = false;
    bool silent = false;
    int mixRate = 0;
    int master = 255;
    std::vector<Channel> channels;
    std::set<FSOUND_SAMPLE*> samples;
    std::set<FSOUND_STREAM*> streams;
    std::vector<FSOUND_SAMPLE*> slots;  // sample slots addressed by index
};

Sound& S() {
    static Sound sound;
    return sound;
}

bool ValidChannel(int channel) {
    return S().initialised && channel >= 0 && channel < static_cast<int>(S().channels.size());
}

bool Valid(FSOUND_SAMPLE* sample) { return sample && S().samples.count(sample) != 0; }
bool Valid(FSOUND_STREAM* stream) { return stream && S().streams.count(stream) != 0; }

bool ChannelBusy(int channel) {
    return S().channels[channel].owner != nullptr && Mix_Playing(channel) != 0;
}

bool StreamPlaying(const FSOUND_STREAM* stream) {
    const int ch = stream->channel;
    return ValidChannel(ch) && S().channels[ch].owner == stream && Mix_Playing(ch) != 0;
}

void ApplyVolume(int channel) {
    const int scaled = S().channels[channel].volume * S().master * MIX_MAX_VOLUME;
    Mix_Volume(channel, (scaled + 255 * 255 / 2) / (255 * 255));
}

void Halt(int channel) {
    Mix_HaltChannel(channel);
    S().channels[channel].owner = nullptr;
}

void HaltOwner(const void* owner) {
    for (int ch = 0; ch < static_cast<int>(S().channels.size()); ++ch) {
        if (S().channels[ch].owner == owner) Halt(ch);
    }
}

// FSOUND_FREE picks the lowest channel with nothing on it; a number picks
// that channel, stopping what plays there.
int PickChannel(int channel) {
    if (channel == FSOUND_FREE) {
        for (int ch = 0; ch < static_cast<int>(S().channels.size()); ++ch) {
            if (!ChannelBusy(ch)) return ch;
        }
        return -1;
    }
    if (!ValidChannel(channel)) return -1;
    if (ChannelBusy(channel)) Halt(channel);
    return channel;
}

int Start(int channel, Mix_Chunk* chunk, unsigned int mode, const void* owner, bool stream,
          const std::string& file, bool paused) {
    const bool looping = (mode & (FSOUND_LOOP_NORMAL | FSOUND_LOOP_BIDI)) != 0;
    // Muted until its pause state is set, so a sound started paused makes no click.
    Mix_Volume(channel, 0);
    if (Mix_PlayChannel(channel, chunk, looping ? -1 : 0) < 0) return -1;
    if (paused)
        Mix_Pause(channel);
    else
        Mix_Resume(channel);
    Channel& c = S().channels[channel];
    c.owner = owner;
    c.stream = stream;
    c.looping = looping;
    c.volume = 255;  // a new sound plays at the default volume
    c.file = file;
    ApplyVolume(channel);
    return channel;
}

std::shared_ptr<Pcm> ReportSound(const char* name) {
    platform::detail::ReportFailedFile(name, "not a WAV/MP3 file");
    return nullptr;
}

// Reads the file, or its part from offset for length bytes (0: to the end),
// and queues its decoding when it is in a format SDL_mixer knows (WAV, MP3
// and the others): the mixer's music reader opens it, which reads its
// headers and no more.
std::shared_ptr<Pcm> LoadPcm(const char* name, int offset, int length) {
    if (!name || offset < 0 || length < 0) return nullptr;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return ReportSound(name);
    std::vector<unsigned char> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size <= kMaxSoundFileBytes && offset <= size &&
         std::fseek(f, offset, SEEK_SET) == 0;
    if (ok) {
        long count = size - offset;
        if (length > 0 && length < count) count = length;
        bytes.resize(static_cast<size_t>(count));
        ok = count == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok || bytes.empty()) return ReportSound(name);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    Mix_Music* music = Mix_LoadMUS_RW(rw, 1);
    if (!music) return ReportSound(name);
    Mix_FreeMusic(music);
    // A file opened both as a sample and a stream, or as two streams, is
    // decoded once: sounds of the very same bytes share their audio.
    static std::map<std::pair<size_t, size_t>, std::weak_ptr<Pcm>> decodedOnce;
    const std::pair<size_t, size_t> key{
        bytes.size(), std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))};
    for (auto it = decodedOnce.begin(); it != decodedOnce.end();) {
        it = it->second.expired() ? decodedOnce.erase(it) : std::next(it);
    }
    auto found = decodedOnce.find(key);
    if (found != decodedOnce.end()) {
        std::shared_ptr<Pcm> shared = found->second.lock();
        if (shared && shared->Share()) return shared;
    }
    auto pcm = std::make_shared<Pcm>(std::move(bytes));
    Loader::Get().Queue(pcm);
    decodedOnce[key] = pcm;
    return pcm;
}

// Opens the mixer on the named audio driver, or on SDL's choice for null.
bool TryOpen(const char* driver, int rate) {
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) return false;
    if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool OpenDevice(int rate) {
    if (S().output != FSOUND_OUTPUT_NOSOUND) {
        // The test door's missing device is a driver that is not there.
        if (TryOpen(S().failDevice ? "treadmoor-no-such-driver" : nullptr, rate)) return true;
    }
    // No device to be had: mix on the dummy driver, which plays to nowhere.
    if (!TryOpen("dummy", rate)) return false;
    S().silent = true;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- initialisation
signed char FSOUND_SetOutput(int outputType) {
    if (S().initialised) return FALSE;
    S().output = outputType;
    return TRUE;
}

signed char FSOUND_SetMixer(int) { return S().initialised ? FALSE : TRUE; }

signed char FSOUND_Stream_SetBufferSize(int ms) {
    // Streams are held whole once decoded, so there is no buffer to size.
    return ms >= 0 ? TRUE : FALSE;
}

signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int) {
    if (mixRate < 4000 || mixRate > 65535) return FALSE;
    if (maxSoftwareChannels < 1 || maxSoftwareChannels > kMaxChannels) return FALSE;
    if (S().initialised) FSOUND_Close();
    S().silent = false;
    Mix_Init(MIX_INIT_MP3);
    if (!OpenDevice(mixRate)) {
        Mix_Quit();
        return FALSE;
    }
    Mix_AllocateChannels(maxSoftwareChannels);
    S().channels.assign(static_cast<size_t>(maxSoftwareChannels), Channel{});
    for (int ch = 0; ch < maxSoftwareChannels; ++ch) ApplyVolume(ch);
    S().master = 255;
    S().mixRate = mixRate;
    S().initialised = true;
    return TRUE;
}

void FSOUND_Close() {
    Sound& s = S();
    if (!s.initialised) return;
    Mix_HaltChannel(-1);
    // Each sound waits for its decoding before it goes, so nothing is
    // decoding when the mixer closes.
    for (FSOUND_SAMPLE* sample : s.samples) delete sample;
    for (FSOUND_STREAM* stream : s.streams) delete stream;
    s.samples.clear();
    s.streams.clear();
    s.slots.clear();
    s.channels.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.initialised = false;
    s.silent = false;
    s.master = 255;
}

// ---------------------------------------------------------------- samples
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name, unsigned int mode, int offset,
                                  int length) {
    Sound& s = S();
    if (!s.initialised) return nullptr;
    if (index != FSOUND_FREE && index != FSOUND_UNMANAGED &&
        (index < 0 || index >= kMaxSampleSlots))
        return nullptr;
    std::shared_ptr<Pcm> pcm = LoadPcm(name, offset, length);
    if (!pcm) return nullptr;

    auto* sample = new FSOUND_SAMPLE;
    sample->pcm = std::move(pcm);
    sample->file = name;
    sample->mode = mode;
    if (index == FSOUND_FREE) {
        auto empty = std::find(s.slots.begin(), s.slots.end(), nullptr);
        if (empty != s.slots.end())
            *empty = sample;
        else
            s.slots.push_back(sample);
    } else if (index >= 0) {
        if (static_cast<size_t>(index) >= s.slots.size()) s.slots.resize(index + 1, nullptr);
        // Loading into a used slot replaces the sample that was there.
        if (s.slots[index]) FSOUND_Sample_Free(s.slots[index]);
        s.slots[index] = sample;
    }
    s.samples.insert(sample);
    return sample;
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sample) {
    if (!Valid(sample)) return;
    HaltOwner(sample);
    std::replace(S().slots.begin(), S().slots.end(), sample, static_cast<FSOUND_SAMPLE*>(nullptr));
    S().samples.erase(sample);
    delete sample;
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample) {
    if (!Valid(sample)) return -1;
    Mix_Chunk* chunk = sample->pcm->Chunk();
    if (!chunk) return -1;  // its file did not decode: nothing is stopped for it
    const int ch = PickChannel(channel);
    if (ch < 0) return -1;
    return Start(ch, chunk, sample->mode, sample, false, sample->file, false);
}

// ---------------------------------------------------------------- channels
signed char FSOUND_StopSound(int channel) {
    if (!S().initialised) return FALSE;
    if (channel == FSOUND_ALL) {
        for (int ch = 0; ch < static_cast<int>(S().channels.size()); ++ch) Halt(ch);
        return TRUE;
    }
    if (!ValidChannel(channel)) return FALSE;
    Halt(channel);
    return TRUE;
}

signed char FSOUND_SetVolume(int channel, int volume) {
    if (!S().initialised) return FALSE;
    volume = std::clamp(volume, 0, 255);
    if (channel == FSOUND_ALL) {
        for (int ch = 0; ch < static_cast<int>(S().channels.size()); ++ch) {
            S().channels[ch].volume = volume;
            ApplyVolume(ch);
        }
        return TRUE;
    }
    if (!ValidChannel(channel)) return FALSE;
    S().channels[channel].volume = volume;
    ApplyVolume(channel);
    return TRUE;
}

signed char FSOUND_SetPaused(int channel, signed char paused) {
    if (!S().initialised) return FALSE;
    if (channel != FSOUND_ALL && !ValidChannel(channel)) return FALSE;
    const int which = channel == FSOUND_ALL ? -1 : channel;
    if (paused)
        Mix_Pause(which);
    else
        Mix_Resume(which);
    return TRUE;
}

void FSOUND_SetSFXMasterVolume(int volume) {
    if (!S().initialised) return;
    S().master = std::clamp(volume, 0, 255);
    for (int ch = 0; ch < static_cast<int>(S().channels.size()); ++ch) ApplyVolume(ch);
}

// ---------------------------------------------------------------- streams
FSOUND_STREAM* FSOUND_Stream_Open(const char* name, unsigned int mode, int offset, int length) {
    if (!S().initialised) return nullptr;
    std::shared_ptr<Pcm> pcm = LoadPcm(name, offset, length);
    if (!pcm) return nullptr;
    auto* stream = new FSOUND_STREAM;
    stream->pcm = std::move(pcm);
    stream->file = name;
    stream->mode = mode;
    S().streams.insert(stream);
    return stream;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    return FSOUND_Stream_PlayEx(channel, stream, nullptr, FALSE);
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*,
                         signed char startPaused) {
    if (!Valid(stream)) return -1;
    // Asked again while it plays (the engine loop is asked for every frame):
    // it goes on where it is, so the sound stays continuous.
    if (StreamPlaying(stream)) return stream->channel;
    Mix_Chunk* chunk = stream->pcm->Chunk();
    if (!chunk) return -1;
    const int ch = PickChannel(channel);
    if (ch < 0) return -1;
    if (Start(ch, chunk, stream->mode, stream, true, stream->file, startPaused != 0) < 0) return -1;
    stream->channel = ch;
    ++stream->starts;
    return ch;
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
    if (!Valid(stream)) return FALSE;
    if (StreamPlaying(stream)) Halt(stream->channel);
    stream->channel = -1;
    return TRUE;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    if (!Valid(stream)) return FALSE;
    HaltOwner(stream);
    S().streams.erase(stream);
    delete stream;
    return TRUE;
}

// ---------------------------------------------------------------- test door
namespace platform::testing {

void ResetSound() {
    FSOUND_Close();
    S().output = kOutputAutodetect;
    S().failDevice = false;
}

void FailAudioDevice(bool on) { S().failDevice = on; }

bool SoundInitialised() { return S().initialised; }
bool SoundSilent() { return S().initialised && S().silent; }
int SoundMixRate() { return S().initialised ? S().mixRate : 0; }
int SoundChannelCount() { return static_cast<int>(S().channels.size()); }

SoundChannel SoundChannelState(int channel) {
    SoundChannel state;
    if (!ValidChannel(channel)) return state;
    const Channel& c = S().channels[channel];
    state.volume = c.volume;
    if (!ChannelBusy(channel)) return state;
    state.playing = true;
    state.paused = Mix_Paused(channel) != 0;
    state.stream = c.stream;
    state.looping = c.looping;
    state.file = c.file;
    return state;
}

std::vector<int> PlayingChannels() {
    std::vector<int> playing;
    for (int ch = 0; ch < SoundChannelCount(); ++ch) {
        if (ChannelBusy(ch)) playing.push_back(ch);
    }
    return playing;
}

int SfxMasterVolume() { return S().master; }

std::vector<std::string> LoadedSoundFiles() {
    std::vector<std::string> files;
    for (const FSOUND_SAMPLE* sample : S().samples) files.push_back(sample->file);
    for (const FSOUND_STREAM* stream : S().streams) files.push_back(stream->file);
    std::sort(files.begin(), files.end());
    return files;
}

int StreamChannel(FSOUND_STREAM* stream) {
    return Valid(stream) && StreamPlaying(stream) ? stream->channel : -1;
}

int StreamStarts(FSOUND_STREAM* stream) { return Valid(stream) ? stream->starts : 0; }

}  // namespace platform::testing
