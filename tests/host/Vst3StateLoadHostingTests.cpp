// A VST3 host that holds a lock of its own around loading a state into the component and its
// controller, and takes that lock again in its restartComponent (some hosts load a user preset
// this way). A plug-in that calls restartComponent from inside setComponentState makes such a
// host wait on itself for good; the host must still hear, afterwards, that parameter values
// changed.
#include "FormatObjects.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace
{
using namespace Steinberg;

// How long either side waits before the test calls it a hang: far beyond what a state load takes
// on a busy machine, and short enough for a failing run to end.
constexpr int hangSeconds = 60;

// The host's lock: an error-checking mutex, so that the thread that holds it and asks for it
// again is told so at once instead of waiting on itself, as the host would for ever.
class HostLock
{
public:
    HostLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init (&mutex, &attributes);
        pthread_mutexattr_destroy (&attributes);
    }

    ~HostLock() { pthread_mutex_destroy (&mutex); }

    enum class Taken
    {
        yes,
        heldByThisThread,
        timedOut
    };

    Taken lock()
    {
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_sec += hangSeconds;
        switch (pthread_mutex_timedlock (&mutex, &until))
        {
            case 0: return Taken::yes;
            case EDEADLK: return Taken::heldByThisThread;
            default: return Taken::timedOut;
        }
    }

    void unlock() { pthread_mutex_unlock (&mutex); }

private:
    pthread_mutex_t mutex;
};

void PrintTo (HostLock::Taken taken, std::ostream* os)
{
    *os << (taken == HostLock::Taken::yes ? "taken" : taken == HostLock::Taken::heldByThisThread ? "held by this thread" : "timed out");
}

// What the host's restartComponent saw of one call.
struct RestartCall
{
    int32 flags;
    HostLock::Taken lock;
};

class LockingComponentHandler : public Vst::IComponentHandler
{
public:
    explicit LockingComponentHandler (HostLock& lockIn) : lock (lockIn) {}

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const auto taken = lock.lock();
        {
            const std::lock_guard<std::mutex> guard (callsLock);
            calls.push_back ({ flags, taken });
        }
        if (taken != HostLock::Taken::yes)
            return kResultFalse;
        lock.unlock();
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (std::memcmp (iid, Vst::IComponentHandler::iid, sizeof (TUID)) == 0
            || std::memcmp (iid, FUnknown::iid, sizeof (TUID)) == 0)
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<RestartCall> callsSoFar()
    {
        const std::lock_guard<std::mutex> guard (callsLock);
        return calls;
    }

private:
    HostLock& lock;
    std::mutex callsLock;
    std::vector<RestartCall> calls;
};

// The built VST3 module loaded as a host loads it, with its component and controller made from
// the module's factory and connected, and the host's handler given to the controller.
class Vst3Module
{
public:
    explicit Vst3Module (Vst::IComponentHandler& handler)
    {
        const auto binary = juce::File (QUELIX_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Quelix.so");
        if (! library.open (binary.getFullPathName()))
            return;
        auto moduleEntry = (bool (*) (void*)) library.getFunction ("ModuleEntry");
        auto getFactory = (IPluginFactory * (*) ()) library.getFunction ("GetPluginFactory");
        if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (library.getNativeHandle()))
            return;
        entered = true;

        IPluginFactory* factory = getFactory();
        if (factory == nullptr)
            return;
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            void* made = nullptr;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
                && factory->createInstance (info.cid, Vst::IComponent::iid, &made) == kResultOk)
                component = static_cast<Vst::IComponent*> (made);
        }
        TUID controllerId {};
        void* made = nullptr;
        if (component != nullptr && component->initialize (nullptr) == kResultOk
            && component->getControllerClassId (controllerId) == kResultTrue
            && factory->createInstance (controllerId, Vst::IEditController::iid, &made) == kResultOk)
        {
            controller = static_cast<Vst::IEditController*> (made);
            controller->initialize (nullptr);
            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }
            controller->setComponentHandler (&handler);
        }
        factory->release();
    }

    ~Vst3Module()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (entered)
            if (auto moduleExit = (bool (*)()) library.getFunction ("ModuleExit"))
                moduleExit();
    }

    bool isReady() const { return controller != nullptr; }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;

private:
    juce::DynamicLibrary library;
    bool entered = false;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

bool tellsOfNewValues (const RestartCall& call) { return (call.flags & Vst::kParamValuesChanged) != 0; }
} // namespace

TEST (VST3StateLoad, ReturnsUnderAHostLockThatRestartComponentTakesAndTheHostHearsOfTheValuesAfter)
{
    HostLock hostLock;
    LockingComponentHandler handler (hostLock);
    Vst3Module module (handler);
    ASSERT_TRUE (module.isReady());

    MemoryStream state;
    ASSERT_EQ (module.component->getState (&state), kResultOk);
    ASSERT_GT (state.getSize(), 0);

    // The host's preset load: the component's state, then the controller's, under its lock. A
    // restartComponent from inside finds the lock held by its own thread: in the host, a wait for
    // good.
    const auto callsBefore = handler.callsSoFar().size();
    ASSERT_EQ (hostLock.lock(), HostLock::Taken::yes);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    EXPECT_EQ (module.component->setState (&state), kResultTrue);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    module.controller->setComponentState (&state);
    const auto callsDuringLoad = handler.callsSoFar();
    hostLock.unlock();

    for (auto i = callsBefore; i < callsDuringLoad.size(); ++i)
        EXPECT_NE (callsDuringLoad[i].lock, HostLock::Taken::heldByThisThread)
            << "restartComponent (flags " << callsDuringLoad[i].flags
            << ") was called from inside the load, on the thread that holds the host's lock";

    // The values the load brought are announced by a call of their own, from the plug-in's
    // message thread, which takes the host's lock once the load has let it go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (hangSeconds);
    std::vector<RestartCall> calls;
    auto told = [&] {
        calls = handler.callsSoFar();
        for (auto i = callsDuringLoad.size(); i < calls.size(); ++i)
            if (tellsOfNewValues (calls[i]) && calls[i].lock == HostLock::Taken::yes)
                return true;
        return false;
    };
    while (! told() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_TRUE (told()) << "no restartComponent (kParamValuesChanged) after the load, of "
                         << calls.size() - callsDuringLoad.size() << " calls";
    for (const auto& call : calls)
        EXPECT_NE (call.lock, HostLock::Taken::timedOut) << "restartComponent waited " << hangSeconds << " s for the host's lock";
}
