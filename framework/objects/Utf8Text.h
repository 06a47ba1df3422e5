#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// Decodes bytes from outside (a file, a host's state, a settings value) into text: the one way
// such bytes become a juce::String before any reader sees them. A UTF-8 byte order mark at the
// start is skipped, and the text ends at the first zero byte, as every reader of the text sees it.
// Refused, with text left empty and whyRefused (when given) saying where, when the bytes before
// that are not valid UTF-8: a sequence cut short by the end of the text, a lead byte followed by
// anything but its continuation bytes, a continuation byte with no lead, a byte that
// never appears in UTF-8 (0xC0, 0xC1, 0xF5 to 0xFF), an overlong form, an encoded surrogate or a
// code above U+10FFFF. JUCE's own decoding takes such bytes in ways that step past the end of the
// text or read it as other characters.
bool decodeUtf8Text (const void* data, size_t size, juce::String& text, juce::String* whyRefused = nullptr);

// The byte offset of the first fault in bytes as UTF-8 (as decodeUtf8Text refuses them), or -1
// when they are valid; why (when given) then says what the fault is. A zero byte is a character
// here like any other. The rule is JUCE's checked core's (CharPointer_UTF8::
// getWellFormedSequenceLength), by which every juce::String is read: what passes here is held by
// a juce::String byte for byte.
juce::int64 findUtf8Fault (const char* bytes, size_t size, juce::String* why = nullptr) noexcept;
} // namespace vesk
