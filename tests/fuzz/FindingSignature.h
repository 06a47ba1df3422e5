#pragma once

#include <juce_core/juce_core.h>

namespace vesk::fuzz
{
// What the fuzz harness makes of a report of a crash, hang or fault: the error, and the stack of
// the thread it happened on (the main thread's, for a hang), each frame by its function's name.
struct Signature
{
    // The error and the first frame of the project's own code (its namespace's): one fault found
    // by many inputs is told once, whatever it ran into under that frame (a library's routine,
    // named or only by its offset; JUCE's stream reading under a reader of ours).
    juce::String key;
    // The first frames of the stack, ours or not, for the person reading the report.
    juce::String frames;
};

// kind: "crash", "hang" (the report then holds gdb's stacks of every thread) or "fault".
Signature signatureOf (const juce::String& report, const juce::String& kind);
} // namespace vesk::fuzz
