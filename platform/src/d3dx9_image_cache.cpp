#include "d3dx9_image_cache.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <malloc.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace d3dximage {
namespace {

// Pictures decoded ahead for one run of loads, and the largest file taken.
constexpr size_t kMaxAhead = 16;
constexpr uintmax_t kMaxAheadFileBytes = uintmax_t(16) << 20;

std::atomic<unsigned> g_decodes{0}, g_decodedAhead{0}, g_preparedHits{0};

HRESULT DecodeBytes(const std::vector<uint8_t>& bytes, Image& image, Info& info) {
    g_decodes++;
    return Decode(bytes.data(), bytes.size(), image, &info);
}

// Pixels decoded ahead and not yet taken or dropped, and how many may be:
// a run of large pictures is not all held at once.
std::atomic<uint64_t> g_aheadPixels{0};
std::atomic<uint64_t> g_aheadBudget{kAheadPixelBudget};

bool ReservePixels(uint64_t pixels) {
    uint64_t held = g_aheadPixels.load();
    do {
        if (held + pixels > g_aheadBudget.load()) return false;
    } while (!g_aheadPixels.compare_exchange_weak(held, held + pixels));
    return true;
}

struct AheadJob {
    ~AheadJob() { g_aheadPixels -= reserved; }
    std::string path;
    std::mutex m;
    std::condition_variable cv;
    bool started = false;  // a worker or the load itself has it
    bool done = false;
    bool skipped = false;  // over the budget: left to the load itself
    uint64_t reserved = 0;
    Decoded result;
};

// Surface loads come in runs: pictures of one kind from one folder, one
// after another (the full-screen pictures at start-up). Once a run has asked
// for two of them, the folder's other pictures of that kind are decoded on a
// few threads while the loads go on; what a run did not take is dropped when
// the next run begins. Texture loads neither take part nor end a run.
class ReadAhead {
public:
    // The decode of `path` if one was started ahead and is of exactly these
    // bytes (it waits for it to finish); false when there is none.
    bool Take(const std::string& path, const std::vector<uint8_t>& bytes, Decoded& out) {
        std::shared_ptr<AheadJob> job;
        bool runEnded = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            runEnded = Note(path);
            auto it = jobs_.find(path);
            if (it != jobs_.end()) {
                job = it->second;
                jobs_.erase(it);
            }
        }
        // The decodes of a run were many large blocks on several threads;
        // what they freed goes back to the system rather than staying with
        // the process for good.
        if (runEnded) malloc_trim(0);
        if (!job) return false;
        std::unique_lock<std::mutex> lock(job->m);
        if (!job->started) {
            job->started = true;  // not begun: decoding here is as quick
            return false;
        }
        job->cv.wait(lock, [&] { return job->done; });
        if (job->skipped || job->result.bytes != bytes) return false;  // or the file changed since
        out = std::move(job->result);
        g_decodedAhead++;
        return true;
    }

    // Drops every decode ahead and waits for the ones running to end.
    void Reset(bool on) {
        std::unique_lock<std::mutex> lock(m_);
        DropAhead();
        run_ = Run{};
        on_ = on;
        idle_.wait(lock, [this] { return workers_ == 0; });
    }

    void WaitIdle() {
        std::unique_lock<std::mutex> lock(m_);
        idle_.wait(lock, [this] { return workers_ == 0; });
    }

private:
    struct Run {
        std::string folder, kind;
        std::set<std::string> asked;
        bool aheadStarted = false;
    };

    static std::string Lower(std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // True when this load ends a run that had pictures decoded ahead.
    bool Note(const std::string& path) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = name.find_last_of('.');
        const std::string kind = dot == std::string::npos ? std::string() : Lower(name.substr(dot));
        bool ended = false;
        if (folder != run_.folder || kind != run_.kind) {
            ended = run_.aheadStarted;
            DropAhead();
            run_ = Run{folder, kind, {}, false};
        }
        run_.asked.insert(path);
        if (on_ && !run_.aheadStarted && run_.asked.size() >= 2 && !kind.empty()) {
            run_.aheadStarted = true;
            StartAhead();
        }
        return ended;
    }

    void StartAhead() {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::vector<std::string> paths;
        for (fs::directory_iterator it(run_.folder.empty() ? "." : run_.folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc) || it->file_size(fileEc) > kMaxAheadFileBytes || fileEc) continue;
            const std::string name = it->path().filename().string();
            const size_t dot = name.find_last_of('.');
            if (dot == std::string::npos || Lower(name.substr(dot)) != run_.kind) continue;
            std::string path = run_.folder.empty() ? name : run_.folder + "/" + name;
            if (!run_.asked.count(path)) paths.push_back(std::move(path));
        }
        std::sort(paths.begin(), paths.end());
        if (paths.size() > kMaxAhead) paths.resize(kMaxAhead);
        for (std::string& path : paths) {
            auto job = std::make_shared<AheadJob>();
            job->path = path;
            jobs_[path] = job;
            queue_.push_back(job);
        }
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned wanted = std::min<unsigned>(std::min(2u, cores - 1), unsigned(queue_.size()));
        for (; workers_ < wanted; ++workers_) std::thread(&ReadAhead::Work, this).detach();
    }

    // What is queued and not begun is never begun; what runs finishes and
    // is thrown away with its job.
    void DropAhead() {
        for (auto& job : queue_) {
            std::lock_guard<std::mutex> lock(job->m);
            job->started = true;
        }
        queue_.clear();
        jobs_.clear();
    }

    void Work() {
        for (;;) {
            std::shared_ptr<AheadJob> job;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (queue_.empty()) {
                    if (--workers_ == 0) idle_.notify_all();
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            {
                std::lock_guard<std::mutex> lock(job->m);
                if (job->started) continue;
                job->started = true;
            }
            Decoded d;
            d.hr = ReadWholeFile(job->path.c_str(), d.bytes);
            Info header;
            uint64_t pixels = 0;
            if (SUCCEEDED(d.hr) && SUCCEEDED(ReadInfo(d.bytes.data(), d.bytes.size(), header)))
                pixels = uint64_t(header.width) * header.height;
            const bool skipped = !ReservePixels(pixels);
            if (SUCCEEDED(d.hr) && !skipped) d.hr = DecodeBytes(d.bytes, d.image, d.info);
            {
                std::lock_guard<std::mutex> lock(job->m);
                job->result = std::move(d);
                job->skipped = skipped;
                job->reserved = skipped ? 0 : pixels;
                job->done = true;
            }
            job->cv.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable idle_;
    bool on_ = true;
    Run run_;
    std::deque<std::shared_ptr<AheadJob>> queue_;
    std::map<std::string, std::shared_ptr<AheadJob>> jobs_;
    unsigned workers_ = 0;
};

// Never destroyed: its detached workers may still run while the process
// exits.
ReadAhead& Ahead() {
    static ReadAhead* ahead = new ReadAhead;
    return *ahead;
}

struct PreparedEntry {
    std::vector<uint8_t> bytes;
    TextureRecipe recipe;
    std::shared_ptr<const PreparedTexture> prepared;
    size_t cost = 0;
};

struct PreparedCache {
    std::mutex m;
    std::list<PreparedEntry> entries;  // most recently used first
    size_t total = 0;
};

PreparedCache& Prepared() {
    static PreparedCache* cache = new PreparedCache;
    return *cache;
}

}  // namespace

Decoded DecodeRead(const char* path, std::vector<uint8_t> bytes, bool surface) {
    Decoded d;
    if (surface && Ahead().Take(path, bytes, d)) return d;
    d.hr = DecodeBytes(bytes, d.image, d.info);
    d.bytes = std::move(bytes);
    return d;
}

Decoded LoadDecoded(const char* path, bool surface) {
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadWholeFile(path, bytes);
    if (FAILED(hr)) {
        Decoded d;
        d.hr = hr;
        return d;
    }
    return DecodeRead(path, std::move(bytes), surface);
}

std::shared_ptr<const PreparedTexture> FindPreparedTexture(const std::vector<uint8_t>& bytes,
                                                           const TextureRecipe& recipe) {
    PreparedCache& c = Prepared();
    std::lock_guard<std::mutex> lock(c.m);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (it->recipe == recipe && it->bytes == bytes) {
            c.entries.splice(c.entries.begin(), c.entries, it);
            g_preparedHits++;
            return it->prepared;
        }
    }
    return nullptr;
}

void KeepPreparedTexture(const std::vector<uint8_t>& bytes, const TextureRecipe& recipe,
                         std::shared_ptr<const PreparedTexture> prepared) {
    size_t cost = bytes.size();
    for (const Image& level : prepared->levels) cost += level.pixels.size() * sizeof(uint32_t);
    if (cost > kPreparedBudgetBytes) return;
    PreparedCache& c = Prepared();
    std::lock_guard<std::mutex> lock(c.m);
    c.entries.push_front(PreparedEntry{bytes, recipe, std::move(prepared), cost});
    c.total += cost;
    while (c.total > kPreparedBudgetBytes) {
        c.total -= c.entries.back().cost;
        c.entries.pop_back();
    }
}

CacheCounters Counters() { return CacheCounters{g_decodes, g_decodedAhead, g_preparedHits, g_aheadPixels}; }

void WaitForReadAhead() { Ahead().WaitIdle(); }

void ResetCaches(bool readAhead, uint64_t aheadPixels) {
    Ahead().Reset(readAhead);
    g_aheadBudget = aheadPixels;
    PreparedCache& c = Prepared();
    {
        std::lock_guard<std::mutex> lock(c.m);
        c.entries.clear();
        c.total = 0;
    }
    g_decodes = 0;
    g_decodedAhead = 0;
    g_preparedHits = 0;
}

}  // namespace d3dximage
