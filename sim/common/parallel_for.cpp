#include "common/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ams {

namespace {

// Beyond a few threads the loops it serves are bound by memory, not work.
constexpr size_t kMaxThreads = 4;

size_t thread_count()
{
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    return count;
}

// Helpers that sleep until a loop is posted, take chunks until none is
// left, and sleep again; they live as long as the process.
class Helpers {
public:
    static Helpers &shared()
    {
        static Helpers *helpers = new Helpers(thread_count() - 1); // never joined: threads outlive main
        return *helpers;
    }

    // False when another caller's loop has the helpers.
    bool run(size_t chunks, const std::function<void(size_t)> &chunk)
    {
        const std::unique_lock<std::mutex> one(serial_, std::try_to_lock);
        if (!one.owns_lock())
            return false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = &chunk;
            chunks_ = chunks;
            next_ = 0;
            pending_ = chunks;
            ++round_;
            posted_.store(round_, std::memory_order_release);
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    explicit Helpers(size_t count)
    {
        for (size_t k = 0; k < count; ++k)
            std::thread([this] { serve(); }).detach();
    }

    // Takes chunks of the posted loop until none is left.
    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (job_ && next_ < chunks_) {
            const size_t mine = next_++;
            const std::function<void(size_t)> *job = job_;
            lock.unlock();
            (*job)(mine);
            lock.lock();
            if (--pending_ == 0)
                done_.notify_all();
        }
    }

    // Loops come in bursts (a time step posts a few in a row): a helper
    // looks for the next one a little while before it sleeps, since waking
    // a sleeping thread takes about as long as a chunk.
    void serve()
    {
        unsigned long seen = 0;
        for (;;) {
            const auto give_up = std::chrono::steady_clock::now() + kLookout;
            while (posted_.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return round_ != seen; });
                seen = round_;
            }
            work();
        }
    }

    static constexpr std::chrono::microseconds kLookout{3000};

    std::mutex serial_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t)> *job_ = nullptr;
    size_t chunks_ = 0, next_ = 0, pending_ = 0;
    unsigned long round_ = 0;
    std::atomic<unsigned long> posted_{0}; // round_, for helpers that look without the lock
};

} // namespace

size_t parallel_chunks(size_t count, size_t grain)
{
    const size_t by_size = grain == 0 ? count : count / grain;
    return std::clamp<size_t>(by_size, 1, thread_count());
}

void parallel_for(size_t count, size_t grain, const std::function<void(size_t, size_t, size_t)> &body)
{
    const size_t chunks = parallel_chunks(count, grain);
    auto range = [&](size_t k) { body(k, count * k / chunks, count * (k + 1) / chunks); };
    // Loops running at once on several threads (studies of one deck) do not
    // wait for each other: one has the helpers, the others work alone.
    if (chunks == 1 || !Helpers::shared().run(chunks, range))
        for (size_t k = 0; k < chunks; ++k)
            range(k);
}

} // namespace ams
