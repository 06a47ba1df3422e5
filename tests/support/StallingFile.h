#pragma once

#include "instrument/files/RegularFile.h"

#include <condition_variable>
#include <mutex>

namespace vesk::test
{
// A file as it reads from a share that has stopped answering: while it lives, the instrument
// opens it (setFileStreamOpener) as a stream of its bytes whose reads of the bytes [from, to)
// wait inside the read until release() lets them go on; the header before them and what lies
// after answer at once. A stream outlives this (a thread let go may still be in its read): what it
// reads and waits on is shared with it.
class StallingFile
{
public:
    StallingFile (const juce::File& f, juce::int64 from, juce::int64 to)
        : shared (std::make_shared<Shared>())
    {
        shared->from = from;
        shared->to = to;
        f.loadFileAsData (shared->bytes);
        setFileStreamOpener ([s = shared, file = f] (const juce::File& opened) -> std::unique_ptr<juce::InputStream> {
            if (opened != file)
                return nullptr;
            return std::make_unique<Stream> (s);
        });
    }

    ~StallingFile()
    {
        setFileStreamOpener (nullptr);
        release();
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (shared->mutex);
            shared->released = true;
        }
        shared->changed.notify_all();
    }

    // Waits at most timeoutMs until count reads wait at once; answers whether they do.
    bool waitForStalledReads (int count, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock (shared->mutex);
        return shared->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return shared->waiting >= count; });
    }

    // The reads waiting now.
    int getNumStalledReads() const
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        return shared->waiting;
    }

private:
    struct Shared
    {
        juce::MemoryBlock bytes;
        juce::int64 from = 0, to = 0;
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        bool released = false;
    };

    class Stream : public juce::InputStream
    {
    public:
        explicit Stream (std::shared_ptr<Shared> s) : shared (std::move (s)) {}

        juce::int64 getTotalLength() override { return (juce::int64) shared->bytes.getSize(); }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
            return true;
        }

        int read (void* dest, int numBytes) override
        {
            const auto n = (int) juce::jmin ((juce::int64) juce::jmax (0, numBytes), getTotalLength() - position);
            if (n > 0 && position < shared->to && position + n > shared->from)
            {
                std::unique_lock<std::mutex> lock (shared->mutex);
                ++shared->waiting;
                shared->changed.notify_all();
                shared->changed.wait (lock, [this] { return shared->released; });
                --shared->waiting;
                shared->changed.notify_all();
            }

            std::memcpy (dest, static_cast<const char*> (shared->bytes.getData()) + position, (size_t) juce::jmax (0, n));
            position += juce::jmax (0, n);
            return juce::jmax (0, n);
        }

    private:
        std::shared_ptr<Shared> shared;
        juce::int64 position = 0;
    };

    std::shared_ptr<Shared> shared;
};
} // namespace vesk::test
