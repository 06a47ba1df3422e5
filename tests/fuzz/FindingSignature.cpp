#include "tests/fuzz/FindingSignature.h"

namespace vesk::fuzz
{
namespace
{
// The function's name in a frame: "#1 0x... in name(arguments) file:line" (the sanitizers),
// "#1  0x... in name (arguments) at file:line" or "#0  name (arguments) at ..." (gdb); a frame
// without a name gives its library and offset, "(/lib/libx.so+0x1234)".
juce::String functionOf (const juce::String& frame)
{
    auto function = frame.contains (" in ") ? frame.fromFirstOccurrenceOf (" in ", false, false)
                  : frame.contains ("(/") ? frame.fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (")", false, false)
                                           : frame.fromFirstOccurrenceOf (" ", false, false).trim();
    return function.replace ("(anonymous namespace)", "{anonymous}").upToFirstOccurrenceOf ("(", false, false)
        .upToFirstOccurrenceOf (" /", false, false).upToFirstOccurrenceOf (" ../", false, false).trim();
}

// The name without the return type the demangler puts before a template's ("void vesk::f<int>"),
// when it is of the project's own code; else an empty string.
juce::String ownName (const juce::String& function)
{
    const auto space = function.indexOfChar (' '), angle = function.indexOfChar ('<');
    const auto name = space > 0 && (angle < 0 || space < angle) ? function.substring (space + 1) : function;
    return name.startsWith ("vesk::") ? name : juce::String();
}
} // namespace

Signature signatureOf (const juce::String& report, const juce::String& kind)
{
    juce::String what = kind, ours;
    juce::StringArray frames;
    auto lines = juce::StringArray::fromLines (report);
    bool inMainThread = kind != "hang";
    // Only the first stack counts: a report goes on with where memory was freed or allocated.
    bool inStack = false, stackEnded = false;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("Thread 1 "))
            inMainThread = true;
        else if (trimmed.startsWith ("Thread ") && kind == "hang")
            inMainThread = false;

        if (line.contains ("ERROR: AddressSanitizer: "))
            what = line.fromFirstOccurrenceOf ("ERROR: AddressSanitizer: ", false, false).upToFirstOccurrenceOf (" on ", false, false).trim();
        else if (line.contains ("runtime error: ") && what == kind)
            what = line.upToFirstOccurrenceOf (": runtime error", false, false).fromLastOccurrenceOf ("/", false, false) + ": "
                 + line.fromFirstOccurrenceOf ("runtime error: ", false, false).upToFirstOccurrenceOf (":", false, false);
        else if (line.startsWith ("fault: "))
            what = line;

        const bool frame = inMainThread && ! stackEnded && trimmed.startsWith ("#");
        stackEnded = stackEnded || (inStack && ! frame);
        inStack = frame;
        if (frame)
        {
            const auto function = functionOf (trimmed);
            const bool runtime = function.startsWith ("__") || function.startsWith ("abort") || function.startsWith ("raise")
                              || function.startsWith ("gsignal") || function.contains ("sanitizer") || function.isEmpty();
            if (! runtime && frames.size() < 3)
                frames.add (function);
            if (ours.isEmpty())
                ours = ownName (function);
        }
    }

    // Without a frame of ours (a thread of a library's own), the first frames stand for it.
    const auto where = ours.isNotEmpty() ? ours : frames.joinIntoString (" < ");
    return { what + (where.isEmpty() ? juce::String() : " in " + where), frames.joinIntoString (" < ") };
}
} // namespace vesk::fuzz
