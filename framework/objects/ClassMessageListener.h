#pragma once

namespace vesk
{
class ClassMessageBroadcaster;

// Hears class messages at once, on the sender's thread. A listener removes itself from every
// broadcaster it joined before it is destroyed.
class ClassMessageListener
{
public:
    virtual void handleClassMessage (ClassMessageBroadcaster* sender, int code) = 0;
    virtual ~ClassMessageListener() = default;
};
} // namespace vesk
