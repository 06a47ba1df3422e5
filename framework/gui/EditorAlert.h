#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{
// Tells the person something where they acted: an alert window with one button, "ok", laid
// inside the editor that holds anchor (the component of the layout-slot provider above it, else
// its top-level component) and no wider than it: its text is broken into lines that fit, long
// names and paths included. Without an anchor it shows on the desktop. Modal; it goes with its
// answer (or with the editor).
juce::AlertWindow* showAlertOver (juce::Component* anchor, const juce::String& title, const juce::String& message);

// Shows an alert window on the desktop (the title, message, icon and buttons of options, as
// juce::AlertWindow::showAsync shows them) that holder keeps, so that it closes with the holder's
// owner: let go, it closes and calls back nothing. A click on a button closes it and hands
// onResult the button's result as showAsync gives it (1 for the first of two or three, 0 for the
// last). An alert the holder held before is closed first.
void showKeptAlert (std::unique_ptr<juce::AlertWindow>& holder, const juce::MessageBoxOptions& options,
                    std::function<void (int)> onResult);

// The most characters of a name (a file's, a preset's) a message shows: a longer one is shown by
// its beginning and its end around "...".
constexpr int maxShownNameLength = 40;
juce::String shownName (const juce::String& name);

// The text with its lines broken where they would be wider than maxWidth in font: between words
// where there are any, inside a word where it is wider than that alone.
juce::String wrapToWidth (const juce::String& text, const juce::Font& font, float maxWidth);
} // namespace vesk
