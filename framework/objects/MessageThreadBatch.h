#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk
{
// Things handed over on other threads that the message thread must deal with (show, then let
// go), gathered so that one message at a time is pending for them. A host's thread that hands
// them over faster than the message thread turns adds to the batch that the pending message
// takes, instead of queueing a message of its own each time: the queue does not grow with the
// rate, and the message thread deals with everything handed over in one go. Without a message
// thread to post to, the items go at once on the thread that hands them over, and the handler is
// not called.
template <typename Item>
class MessageThreadBatch
{
public:
    // Runs on the message thread with every item handed over since the last batch (never none);
    // the items go when it returns. It may outlive the batch's owner: it holds nothing of it but
    // weak references.
    using Handler = std::function<void (std::vector<Item>& batch)>;

    // How the message is posted: false when no message thread takes it. JUCE's callAsync, or a
    // stand-in that counts the messages.
    using Post = std::function<bool (std::function<void()> message)>;

    explicit MessageThreadBatch (Handler handler = nullptr, Post postMessage = juce::MessageManager::callAsync)
        : shared (std::make_shared<Shared>()), post (std::move (postMessage))
    {
        shared->handler = std::move (handler);
    }

    // Any thread.
    void add (Item item)
    {
        {
            const std::lock_guard<std::mutex> lock (shared->mutex);
            shared->items.push_back (std::move (item));
            if (shared->posted)
                return;
            shared->posted = true;
        }

        if (post ([s = shared] { s->deliver(); }))
            return;

        // No message thread takes them.
        std::vector<Item> dropped;
        const std::lock_guard<std::mutex> lock (shared->mutex);
        dropped.swap (shared->items);
        shared->posted = false;
    }

private:
    struct Shared
    {
        void deliver()
        {
            std::vector<Item> batch;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                batch.swap (items);
                posted = false;
            }
            if (! batch.empty() && handler != nullptr)
                handler (batch);
        }

        std::mutex mutex;
        std::vector<Item> items;
        bool posted = false;
        Handler handler;
    };

    std::shared_ptr<Shared> shared;
    const Post post;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadBatch)
};
} // namespace vesk
