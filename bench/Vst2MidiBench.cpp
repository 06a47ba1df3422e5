// The VST2 plug-in as a host drives it: the built library loaded and called through its C
// interface, each block's MIDI handed over as the host's event list (a controller 1 message on
// every frame, as a host hands over a dense automation lane) and the block processed. The time a
// block takes is what the plug-in costs the host's audio thread for it.
#ifdef QUELIX_VST2_LIBRARY

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace
{
t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The plug-in loaded, opened and resumed for blocks of blockSize frames at 44.1 kHz; closed and
// unloaded when it goes.
struct LoadedVst2
{
    explicit LoadedVst2 (int blockSize)
    {
        library = ::dlopen (QUELIX_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        using Main = AEffect* (*) (audioMasterCallback);
        if (auto main = reinterpret_cast<Main> (::dlsym (library, "VSTPluginMain")))
            effect = main (&hostCallback);
        if (effect == nullptr)
            return;
        call (effOpen);
        call (effSetSampleRate, 0, 0, 44100.0f);
        call (effSetBlockSize, 0, blockSize);
        call (effMainsChanged, 0, 1);
    }

    ~LoadedVst2()
    {
        if (effect != nullptr)
        {
            call (effMainsChanged, 0, 0);
            call (effClose);
        }
        if (library != nullptr)
            ::dlclose (library);
    }

    t_fstPtrInt call (int opcode, int index = 0, t_fstPtrInt value = 0, float opt = 0.0f, void* ptr = nullptr)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
};

// A host's event list of one controller 1 message on each of frames frames, its value sweeping.
struct ControllerOnEveryFrame
{
    explicit ControllerOnEveryFrame (int frames)
        : midi ((size_t) frames),
          storage (sizeof (VstEvents) + (size_t) frames * sizeof (VstEvent*))
    {
        auto* list = reinterpret_cast<VstEvents*> (storage.data());
        list->numEvents = frames;
        for (int i = 0; i < frames; ++i)
        {
            auto& e = midi[(size_t) i];
            e.type = kVstMidiType;
            e.byteSize = (int) sizeof (VstMidiEvent);
            e.deltaFrames = i;
            e.midiData[0] = (unsigned char) 0xb0;
            e.midiData[1] = 1;
            e.midiData[2] = (unsigned char) (i % 128);
            list->events[i] = reinterpret_cast<VstEvent*> (&e);
        }
    }

    VstEvents* list() { return reinterpret_cast<VstEvents*> (storage.data()); }

    std::vector<VstMidiEvent> midi;
    std::vector<char> storage;
};

// One block of range(0) frames with a controller 1 message on every frame: the events handed
// over, then the block processed.
void Vst2ControllerOnEveryFrame (benchmark::State& state)
{
    const auto frames = (int) state.range (0);
    LoadedVst2 plugin (frames);
    if (plugin.effect == nullptr)
    {
        state.SkipWithError ("the VST2 plug-in could not be loaded");
        return;
    }

    ControllerOnEveryFrame events (frames);
    std::vector<float> left ((size_t) frames), right ((size_t) frames), silence ((size_t) frames);
    float* outputs[] = { left.data(), right.data() };
    float* inputs[] = { silence.data(), silence.data() };

    for (auto _ : state)
    {
        plugin.call (effProcessEvents, 0, 0, 0.0f, events.list());
        plugin.effect->processReplacing (plugin.effect, inputs, outputs, frames);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (Vst2ControllerOnEveryFrame)->Arg (512)->Arg (8192)->Unit (benchmark::kMillisecond);
} // namespace

#endif
