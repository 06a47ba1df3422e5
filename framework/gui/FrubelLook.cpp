/*
 * Gives JUCE's components a dark look with rounded, bevelled boxes, and keeps one
 * reference-counted instance shared across the process. getSharedLookAndFeel builds the look under
 * a lock on the first call and hands the same one to later callers. The constructor makes it
 * JUCE's default look and sets the colours that JUCE's own dialogs read, and the destructor undoes
 * both. Nearly every draw method fills a rounded box, fits text with drawBoxText and finishes with
 * drawBevel, raised for a positive depth and sunken for a negative one, to show state.
 */
#include "framework/gui/FrubelLook.h"

#include "framework/objects/SavedPath.h"
#include "framework/objects/ShownNames.h"

#include <atomic>

namespace vesk
{

namespace
{
    // The radius of every rounded box; a negative corner size passed to the helpers below means
    // this one.
    constexpr float standardCorner = 5.0f;

    // Guards the creation of the shared look. Static objects of this file exist from program
    // load, before any frame asks for the look.
    juce::CriticalSection sharedLookLock; // also held while a reference is taken or let go
    // Holds no reference: the Ptrs handed out by getSharedLookAndFeel keep the look alive, and its
    // destructor clears this pointer.
    std::atomic<FrubelLook*> sharedLook { nullptr };
    bool sharedLookUnderConstruction = false; // only touched with the lock held

    // For example, −1 gives 5, while 0 stays 0 and draws square corners.
    float cornerOrStandard (float cornerSize) { return cornerSize < 0.0f ? standardCorner : cornerSize; }

    // A bevel over a whole component, drawn from its own origin in the base colour with the
    // standard corner.
    void bevelOver (juce::Graphics& g, float w, float h, float depth)
    {
        FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, w, h, depth, -1.0f);
    }

    // Position of a value in the slider's range, 0 at the minimum and 1 at the maximum; an
    // empty range puts every value at the minimum.
    double proportionOf (const juce::Slider& slider, double value)
    {
        // For example, minimum 0, maximum 10 and value 2.5 give 0.25; a value outside the range
        // gives a proportion outside 0 to 1.
        const auto span = slider.getMaximum() - slider.getMinimum();
        return span > 0.0 ? (value - slider.getMinimum()) / span : 0.0;
    }

    juce::String sliderLabel (const juce::Slider& slider, double value)
    {
        // Hovered or dragged while enabled, it shows the value to two decimals (0.5 reads "0.50");
        // otherwise it shows the slider's name.
        return slider.isMouseOverOrDragging() && slider.isEnabled() ? juce::String (value, 2)
                                                                    : slider.getName();
    }
} // namespace

//==============================================================================
FrubelLook::FrubelLook()
{
    // Every component without a look of its own now draws with this one, and the destructor takes
    // it back.
    juce::LookAndFeel::setDefaultLookAndFeel (this);

    setColour (juce::TextEditor::highlightColourId, colourHighlight);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colourHighlight);
    setColour (juce::PopupMenu::highlightedTextColourId, colourWhite);
    setColour (juce::PopupMenu::textColourId, colourWhite);
    setColour (juce::PopupMenu::headerTextColourId, colourWhite);

    // JUCE's own components (alerts, file choosers, the audio device selector) draw parts of
    // themselves in these colours; its defaults are dark text on light boxes, which the dark
    // boxes this look draws would make unreadable. Windows and dialogs are black: the audio
    // settings write what a list lacks ("(No MIDI inputs available)") in a fixed mid grey
    // straight on the window colour, which only a background this dark sets off readably.
    const std::pair<int, juce::Colour> standardColours[] = {
        { juce::Label::textColourId,                                 colourWhite },
        { juce::Label::textWhenEditingColourId,                      colourWhite },
        { juce::TextEditor::backgroundColourId,                      colourBase },
        { juce::TextEditor::textColourId,                            colourWhite },
        { juce::TextEditor::highlightedTextColourId,                 colourWhite },
        { juce::CaretComponent::caretColourId,                       colourWhite },
        { juce::ComboBox::backgroundColourId,                        colourBase },
        { juce::ComboBox::textColourId,                              colourWhite },
        { juce::ComboBox::arrowColourId,                             colourWhite },
        { juce::ListBox::textColourId,                               colourWhite },
        { juce::AlertWindow::backgroundColourId,                     colourBase },
        { juce::AlertWindow::textColourId,                           colourWhite },
        { juce::AlertWindow::outlineColourId,                        colourBaseDark },
        { juce::FileChooserDialogBox::titleTextColourId,             colourWhite },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, colourBase },
        { juce::FileBrowserComponent::currentPathBoxTextColourId,    colourWhite },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId,   colourWhite },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, colourBase },
        { juce::FileBrowserComponent::filenameBoxTextColourId,       colourWhite },
        { juce::DirectoryContentsDisplayComponent::highlightColourId,       colourHighlight },
        { juce::DirectoryContentsDisplayComponent::textColourId,            colourWhite },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, colourWhite },
        { juce::FileSearchPathListComponent::backgroundColourId,     colourBaseDark },
        { juce::Slider::textBoxTextColourId,                         colourWhite },
        { juce::Slider::textBoxBackgroundColourId,                   juce::Colours::transparentBlack },
        { juce::ResizableWindow::backgroundColourId,                 colourBlack },
    };

    // Sets every colour in the table above.
    for (const auto& [id, colour] : standardColours)
        setColour (id, colour);

    // A downward triangle 15 by 15 with rounded corners; drawComboBox scales a copy into each
    // box's button.
    juce::Path triangle;
    triangle.addTriangle (0.0f, 0.0f, 7.5f, 15.0f, 15.0f, 0.0f);
    arrowPath = triangle.createPathWithRoundedCorners (standardCorner);
}

FrubelLook::~FrubelLook()
{
    auto* self = this;
    // Clears the shared pointer only while it still names this look, so destroying any other look
    // leaves it alone.
    sharedLook.compare_exchange_strong (self, nullptr);

    // JUCE refuses to destroy the look that is still its default. A second look made after
    // this one is the default now and stays so.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

FrubelLook::Ptr getSharedLookAndFeel()
{
    // A release through releaseSharedLookAndFeel drops its reference under this same lock, so a
    // last release and its destructor cannot run during this lookup.
    const juce::ScopedLock sl (sharedLookLock);

    // Returned as a Ptr, which adds a reference for the caller.
    if (auto* look = sharedLook.load())
        return look;

    // A call from inside the look's own construction gets null rather than a second look.
    if (sharedLookUnderConstruction)
        return nullptr;

    // JUCE's CriticalSection is re-entrant, so only this flag stops a call made from inside the
    // constructor, on the same thread, from building a second look.
    sharedLookUnderConstruction = true;
    FrubelLook::Ptr look (new FrubelLook());
    sharedLookUnderConstruction = false;

    // Published only after the constructor has finished, so no caller gets a half-built look.
    sharedLook.store (look.get());
    return look;
}

void releaseSharedLookAndFeel (FrubelLook::Ptr& look)
{
    const juce::ScopedLock sl (sharedLookLock);
    // If this was the last reference, the look is deleted and its destructor clears sharedLook
    // while the lock is still held.
    look = nullptr;
}

//==============================================================================
void FrubelLook::drawBevel (juce::Graphics& g, juce::Colour base, float x, float y, float w, float h,
                            float depth, float cornerSize)
{
    cornerSize = cornerOrStandard (cornerSize);

    // Three shades of the base colour: half, one and a half and twice its brightness.
    const auto dark = base.withMultipliedBrightness (0.5f);
    const auto mid = base.withMultipliedBrightness (1.5f);
    const auto light = base.withMultipliedBrightness (2.0f);

    // Raised: the outline is lit above and dark below, with a shade across the lower depth pixels
    // and a highlight across the upper ones. For a box 20 high and depth 10, the shade fades in
    // over y+10 to y+20 and the highlight fades out over y to y+10.
    if (depth > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (mid, 0.0f, y, dark, 0.0f, y + h, false));
        g.drawRoundedRectangle (x, y, w, h, cornerSize, 1.0f);

        // Capped at the height, so a bevel deeper than the box starts no gradient outside it.
        const auto d = juce::jmin (depth, h);

        g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.0f), 0.0f, y + h - d,
                                                 dark.withAlpha (0.2f), 0.0f, y + h, false));
        // A gradient keeps its end colours beyond its ends, so filling the whole box tints only
        // the band between them: above y + h − d the shade is fully transparent.
        g.fillRoundedRectangle (x, y, w, h, cornerSize);

        g.setGradientFill (juce::ColourGradient (light.withAlpha (0.2f), 0.0f, y,
                                                 light.withAlpha (0.0f), 0.0f, y + d, false));
        g.fillRoundedRectangle (x, y, w, h, cornerSize);
    }
    else
    {
        // Sunken: the depth's size with the fraction cut off, so −10.7 gives 10; a depth of 0
        // gives no reach and draws only the outline, as the scrollbar track does.
        const auto reach = (float) (int) std::abs (depth);

        // The outline is reversed, dark above and lighter below, so the box reads as pressed in.
        g.setGradientFill (juce::ColourGradient (mid, 0.0f, y + h, dark, 0.0f, y, false));
        g.drawRoundedRectangle (x, y, w, h, cornerSize, 1.0f);

        const auto d = juce::jmin (reach, h);

        // With no reach the gradient would have both ends at one point; there is no shade to draw.
        if (d > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (dark.withAlpha (0.1f), 0.0f, y,
                                                     dark.withAlpha (0.0f), 0.0f, y + d, false));
            g.fillRoundedRectangle (x, y, w, h, cornerSize);
        }
    }
}

void FrubelLook::drawBoxText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                              juce::Justification justification, juce::Colour colour)
{
    // A margin of 2 pixels on each side; the sizes stop at 0 for boxes narrower or lower than 4
    // pixels.
    const auto X = area.getX() + 2.0f;
    const auto Y = area.getY() + 2.0f;
    const auto W = juce::jmax (area.getWidth() - 4.0f, 0.0f);
    const auto H = juce::jmax (area.getHeight() - 4.0f, 0.0f);

    // The font is 80% of the inner box's smaller side, at most 12: a box of 100 by 20 gives an
    // inner 96 by 16, so 12.8, capped to 12.
    g.setFont (juce::Font (juce::jmin (0.8f * juce::jmin (W, H), 12.0f)));
    g.setColour (colour);

    if (H > W)
    {
        // Text laid out along the box's height, then turned a quarter turn so that it reads
        // downwards inside the inner box.
        const juce::Graphics::ScopedSaveState state (g);
        // A quarter turn clockwise, then a move to the inner box's top-right corner: local x runs
        // down and local y runs leftwards, which is why the text rectangle below is H wide and W
        // tall.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (X + W, Y));
        g.drawText (text, 0, 0, (int) H, (int) W, justification, true);
    }
    else
    {
        const auto r = juce::Rectangle<float> (X, Y, W, H).getSmallestIntegerContainer();
        // Up to 2·H lines (32 for H 16), so the line count rarely limits; a line may be squeezed
        // to 70% of its width before it is cut short.
        g.drawFittedText (text, r, justification, (int) (2.0f * H), 0.7f);
    }
}

void FrubelLook::fillRoundedBox (juce::Graphics& g, juce::Colour colour, float x, float y, float w, float h,
                                 float cornerSize)
{
    g.setColour (colour);
    // A negative corner size gives the standard corner.
    g.fillRoundedRectangle (x, y, w, h, cornerOrStandard (cornerSize));
}

void FrubelLook::fillBackgroundBox (juce::Graphics& g, float x, float y, float w, float h, float cornerSize)
{
    fillRoundedBox (g, colourBase, x, y, w, h, cornerSize);
}

juce::Font FrubelLook::getFontForHeight (float, float height)
{
    // Uses the same size rule as drawBoxText and ignores the width: a row 10 high gets 8, and any
    // row from 15 up gets 12.
    return juce::Font (juce::jmin (0.8f * height, 12.0f));
}

float FrubelLook::getCornerSize()
{
    return standardCorner;
}

//==============================================================================
void FrubelLook::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                      int buttonDirection, bool, bool isMouseOver, bool isButtonDown)
{
    g.setColour (colourWhite);

    const auto w = (float) width;
    const auto h = (float) height;
    // Half the width in whole pixels, so a width of 15 puts the apex at 7.
    const auto hw = (float) (width / 2);

    juce::Path triangle;
    // Direction 2 points the apex down and direction 0 points it up; any other direction gets no
    // triangle, only the bevel.
    if (buttonDirection == 2)
        triangle.addTriangle (0.0f, 0.0f, hw, h, w, 0.0f);
    else if (buttonDirection == 0)
        triangle.addTriangle (hw, 0.0f, w, h, 0.0f, h);

    if (! triangle.isEmpty())
    {
        triangle = triangle.createPathWithRoundedCorners (standardCorner);
        // Fitted into the button with a margin of 2 pixels, keeping its proportions.
        triangle.scaleToFit (2.0f, 2.0f, w - 4.0f, h - 4.0f, true);

        // Filled while hovered or pressed, outlined otherwise.
        if (isButtonDown || isMouseOver)
            g.fillPath (triangle);
        else
            g.strokePath (triangle, juce::PathStrokeType (1.0f));
    }

    bevelOver (g, w, h, 10.0f);
}

void FrubelLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                bool isScrollbarVertical, int thumbStart, int thumbSize, bool, bool)
{
    // The track is a darker base with a flat outline (depth 0); the thumb is a raised rounded box
    // over it.
    g.fillAll (colourBase.darker (0.4f));
    drawBevel (g, colourBase, (float) x, (float) y, (float) width, (float) height, 0.0f, -1.0f);

    // thumbStart and thumbSize run along the bar's length; across it the thumb fills the whole
    // bar.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<float> ((float) x, (float) thumbStart, (float) width, (float) thumbSize)
                                           : juce::Rectangle<float> ((float) thumbStart, (float) y, (float) thumbSize, (float) height);

    fillRoundedBox (g, colourBase, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(), standardCorner);
    drawBevel (g, colourBase, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(), 10.0f, -1.0f);
}

int FrubelLook::getDefaultScrollbarWidth()
{
    // A scrollbar is as thick as one row.
    return rowHeight;
}

int FrubelLook::getScrollbarButtonSize (juce::ScrollBar&)
{
    // Each arrow button is as long as one row.
    return rowHeight;
}

//==============================================================================
void FrubelLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The colour JUCE passes in is ignored: a button toggled on is highlighted, any other is drawn
    // in the base colour.
    fillRoundedBox (g, button.getToggleState() ? colourHighlight : colourBase, 0.0f, 0.0f, w, h, standardCorner);

    g.setColour (colourLightGrey);
    // Edges joined to a neighbouring button get a light grey dividing line; the bottom and right
    // lines sit one pixel inside so they stay within the button.
    if (button.isConnectedOnBottom())
        g.drawLine (0.0f, h - 1.0f, w, h - 1.0f);
    if (button.isConnectedOnTop())
        g.drawLine (0.0f, 0.0f, w, 0.0f);
    if (button.isConnectedOnLeft())
        g.drawLine (0.0f, 0.0f, 0.0f, h);
    if (button.isConnectedOnRight())
        g.drawLine (w - 1.0f, 0.0f, w - 1.0f, h);
}

void FrubelLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOver, bool isButtonDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    drawBoxText (g, button.getButtonText(), { 0.0f, 0.0f, w, h }, juce::Justification::centred);

    // A disabled button is darkened all over, text included; an enabled one under the mouse gets a
    // translucent highlight.
    if (! button.isEnabled())
        g.fillAll (colourBaseDarkTranslucent);
    else if (isMouseOver)
        fillRoundedBox (g, colourHighlightTranslucent, 0.0f, 0.0f, w, h, standardCorner);

    // Sunken while pressed, raised otherwise.
    bevelOver (g, w, h, isButtonDown ? -10.0f : 10.0f);
}

void FrubelLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The background shows the toggle state; the colour passed is ignored there.
    drawButtonBackground (g, button, colourBaseDark, isMouseOver, isButtonDown);
    drawBoxText (g, button.getButtonText(), { 0.0f, 0.0f, w, h }, juce::Justification::centred);
    bevelOver (g, w, h, 10.0f);

    // The hover tint comes after the bevel, so it lies over it.
    if (isMouseOver)
        fillRoundedBox (g, colourHighlightTranslucent, 0.0f, 0.0f, w, h, standardCorner);
}

void FrubelLook::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool isMouseOver,
                                     bool isButtonDown)
{
    // The standard drawing of the image and its background, with a bevel over it that sinks while
    // pressed.
    juce::LookAndFeel_V2::drawDrawableButton (g, button, isMouseOver, isButtonDown);
    bevelOver (g, (float) button.getWidth(), (float) button.getHeight(), isButtonDown ? -10.0f : 10.0f);
}

//==============================================================================
void FrubelLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                               juce::TextLayout& textLayout)
{
    g.fillAll (colourBase);
    // The text goes where JUCE's alert layout puts it; the bevel covers the whole window.
    textLayout.draw (g, textArea.toFloat());
    bevelOver (g, (float) alert.getWidth(), (float) alert.getHeight(), 10.0f);
}

void FrubelLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.fillAll (colourBase);
    // A sunken bevel marks a field to type into.
    fillRoundedBox (g, colourBase, 0.0f, 0.0f, (float) width, (float) height, standardCorner);
    bevelOver (g, (float) width, (float) height, -10.0f);
}

void FrubelLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    bevelOver (g, (float) width, (float) height, -10.0f);
}

//==============================================================================
void FrubelLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (colourBase);
    bevelOver (g, (float) width, (float) height, 10.0f);
}

juce::Font FrubelLook::getPopupMenuFont()
{
    return juce::Font (12.0f);
}

void FrubelLook::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (colourBase);
}

void FrubelLook::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                  bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent&)
{
    // Filling with a colour leaves the current colour for the text and the frame.
    g.fillAll (isMouseOverItem || isMenuOpen ? juce::Colours::red : colourBase);

    // Inset by one pixel, at most two lines, squeezed to 70% of the width if needed.
    g.drawFittedText (itemText, 1, 1, width - 2, height - 2, juce::Justification::centred, 2, 0.7f);
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void FrubelLook::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int bx, int by, int bw, int bh,
                               juce::ComboBox& box)
{
    auto arrow = arrowPath;
    // Fitted into the arrow button with a margin of one pixel, keeping its proportions.
    arrow.scaleToFit ((float) bx + 1.0f, (float) by + 1.0f, (float) bw - 2.0f, (float) bh - 2.0f, true);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);

    // While pressed, the same arrow is painted over in black.
    if (isButtonDown)
    {
        g.setColour (colourBlack);
        g.fillPath (arrow);
    }

    if (box.isMouseOverOrDragging())
    {
        g.setColour (colourHighlightTranslucent);
        g.fillRect (bx, by, bw, bh);
    }

    // Disabled: the whole box is darkened, text area included.
    if (! box.isEnabled())
        g.fillAll (colourBaseDarkTranslucent);

    // The raised bevel surrounds only the arrow button.
    drawBevel (g, colourBase, (float) bx, (float) by, (float) bw, (float) bh, 10.0f, -1.0f);
}

void FrubelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The label's own colours count: JUCE keeps some labels in transparent colours (an alert's
    // copy of its message for screen readers), and those must stay unseen.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto textColour = label.findColour (juce::Label::textColourId);
    // While the label is being edited, its editor shows the text; a transparent text colour draws
    // nothing.
    if (label.isBeingEdited() || textColour.isTransparent())
        return;

    drawBoxText (g, label.getText (false), label.getLocalBounds().toFloat(), label.getJustificationType(),
                 textColour);
}

//==============================================================================
void FrubelLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                   const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The slider's own width, not the width passed in: the horizontal styles draw from x 0 across
    // the whole slider.
    const auto W = slider.getWidth();

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar)
    {
        // A thumb 5 pixels wide at the value's proportion of W − 5, in the context's current
        // colour: with W 105 and the value halfway, it starts at x 50.
        g.fillRect (juce::roundToInt ((W - 5) * proportionOf (slider, slider.getValue())), y, 5, height);

        g.setColour (colourBaseDarkTranslucent);
        // The upper half is darkened, and the label sits in it in black.
        g.fillRect (0, y, W, height / 2);
        g.setColour (colourBlack);

        g.drawText (sliderLabel (slider, slider.getValue()), 0, y, W, height / 2, juce::Justification::centred, true);
        g.drawRect (0, y, W, height, 1);

        if (! slider.isEnabled())
        {
            g.setColour (colourBaseDarkTranslucent);
            g.fillRect (0, y, W, height);
        }
    }
    else if (style == juce::Slider::LinearVertical)
    {
        // The height passed in plus twice the top offset y, the height the vertical style draws
        // over.
        const auto H2 = height + 2 * y;
        // Counted from the bottom: with H2 105 and the value halfway, py is 55 and the thumb's top
        // is at 50; the minimum puts it at H2 − 5 and the maximum at 0.
        const auto py = juce::roundToInt ((H2 - 5) * proportionOf (slider, slider.getValue()) + 5);
        g.fillRect (x, H2 - py, width, 5);

        g.setColour (colourBaseDarkTranslucent);
        // The left half is darkened for the label, which drawBoxText turns to read downwards when
        // that half is taller than wide.
        g.fillRect (x, 0, width / 2, H2);
        g.setColour (colourBlack);

        drawBoxText (g, sliderLabel (slider, slider.getValue()),
                     { (float) x, 0.0f, (float) (width / 2), (float) H2 }, juce::Justification::centred);
        g.drawRect (x, 0, width, H2, 1);

        if (! slider.isEnabled())
        {
            g.setColour (colourBaseDarkTranslucent);
            g.fillRect (x, 0, width, H2);
        }
    }
    else if (style == juce::Slider::TwoValueHorizontal)
    {
        // Two thumbs, with the minimum's label in the left half and the maximum's in the right.
        const double values[] = { slider.getMinValue(), slider.getMaxValue() };

        for (int i = 0; i < 2; ++i)
        {
            g.fillRect (juce::roundToInt ((W - 5) * proportionOf (slider, values[i])), y, 5, height);
            g.drawText (sliderLabel (slider, values[i]), i == 0 ? 0 : W / 2, y, W / 2, height / 2,
                        juce::Justification::centred, true);

            // The darkening comes after the first thumb and label, so those lie under it in the
            // context's current colour; the second pair is drawn over it in black.
            if (i == 0)
            {
                g.setColour (colourBaseDarkTranslucent);
                g.fillRect (0, y, W, height / 2);
                g.setColour (colourBlack);
            }
        }

        g.drawRect (0, y, W, height, 1);

        if (! slider.isEnabled())
        {
            g.setColour (colourBaseDarkTranslucent);
            g.fillRect (0, y, W, height);
        }
    }
}

void FrubelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                   juce::Slider& slider)
{
    g.drawRect (x, y, width, height, 1);

    // The reference is the double-click return value when that is enabled, else the minimum.
    const auto ref = slider.isDoubleClickReturnEnabled() ? slider.getDoubleClickReturnValue() : slider.getMinimum();
    const auto span = 0.75 * (slider.getMaximum() - ref);
    const auto divisor = span > 0.0001 ? span : 0.0001;
    // The red grows with the distance from the reference and is full at three quarters of the way
    // to the maximum: with minimum 0 and maximum 100, a value of 30 gives 30 / 75 = 0.4 and 90
    // gives 1.2, held to 1. The floor of 0.0001 keeps the division finite when the reference is at
    // or above the maximum.
    const auto a = juce::jlimit (0.0, 1.0, std::abs (slider.getValue() - ref) / divisor);

    g.setColour (juce::Colours::red.withAlpha ((float) a));
    g.fillRect (x, y, width, height);

    g.setColour (colourBlack);
    const auto interval = slider.getInterval();
    const auto n = (double) juce::roundToInt (interval);
    // A whole-number step shows no decimals (a step of 1 reads "42"); any other step, including 0
    // for a continuous slider, shows two.
    const auto decimals = n != 0.0 && std::abs (n - interval) < 0.005 ? 0 : 2;

    const auto text = slider.isMouseOverOrDragging() ? juce::String (slider.getValue(), decimals) : slider.getName();
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred, 2, 0.7f);

    if (! slider.isEnabled())
    {
        g.setColour (colourBaseDarkTranslucent);
        g.fillRect (x, y, width, height);
        g.setColour (colourBlack);
    }
}

//==============================================================================
void FrubelLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int, int,
                                             const juce::Image*, bool)
{
    g.fillAll (colourBase);
    // The window's name is centred on a base-coloured bar under a raised bevel.
    drawBoxText (g, window.getName(), { 0.0f, 0.0f, (float) w, (float) h }, juce::Justification::centred);
    bevelOver (g, (float) w, (float) h, 10.0f);
}

juce::Button* FrubelLook::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new juce::TextButton ("x", "close");

    // A minus sign, as wide as the close button's "x": a hyphen drew a tick of a pixel or two.
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        auto* minimise = new juce::TextButton ("-", "minimize");
        minimise->setButtonText (juce::String::charToString (0x2212));
        return minimise;
    }

    // Every other button type gets this button.
    return new juce::TextButton ("O", "maximize");
}

void FrubelLook::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                                int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                juce::Button* closeButton, bool positionTitleBarButtonsOnLeft)
{
    // As JUCE places them, a quarter of a button apart from the close button, but square.
    const int side = titleBarH;
    // Buttons are squares as high as the title bar. On the right, in a bar at x 0, 400 wide and 20
    // high, close goes at 375, maximise at 350 and minimise at 330; on the left, close goes at 4,
    // minimise at 24 and maximise at 44.
    const int step = positionTitleBarButtonsOnLeft ? side : -side;
    int x = positionTitleBarButtonsOnLeft ? titleBarX + 4 : titleBarX + titleBarW - side - side / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, side, side);
        // Past the close button, the gap is a quarter of a button on the right and none on the
        // left.
        x += positionTitleBarButtonsOnLeft ? side : -(side + side / 4);
    }

    // Swapped so that, from left to right, the order reads close, minimise, maximise on the left
    // and minimise, maximise, close on the right.
    if (positionTitleBarButtonsOnLeft)
        std::swap (minimiseButton, maximiseButton);

    for (auto* button : { maximiseButton, minimiseButton })
    {
        if (button == nullptr)
            continue;
        button->setBounds (x, titleBarY, side, side);
        x += step;
    }
}

int FrubelLook::getTabButtonSpaceAroundImage()
{
    // Tabs leave no space around their images.
    return 0;
}

int FrubelLook::getTabButtonOverlap (int)
{
    // Neighbouring tabs touch without overlapping.
    return 0;
}

void FrubelLook::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // The front tab is highlighted and the others use the base colour; text is black, with a
    // raised bevel.
    g.setColour (button.isFrontTab() ? colourHighlight : colourBase);
    g.fillRect (0, 0, w, h);

    g.setColour (colourBlack);
    g.setFont (getFontForHeight ((float) w, (float) h));
    g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, 1, 0.7f);

    bevelOver (g, (float) w, (float) h, 10.0f);
}

void FrubelLook::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                        int, int width, int height, bool, bool, int)
{
    // Only the name is drawn, left-aligned on one line, in the context's current colour; no sort
    // arrow.
    g.drawFittedText (columnName, 0, 0, width, height, juce::Justification::left, 1, 0.7f);
}

void FrubelLook::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                              juce::DirectoryContentsDisplayComponent* files,
                                              juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                              juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    juce::LookAndFeel_V3::layoutFileBrowserComponent (browser, files, preview, currentPathBox, filenameBox, goUpButton);
    // Limits the typed file name to maxPathBytes characters.
    if (filenameBox != nullptr)
        filenameBox->setInputRestrictions ((int) maxPathBytes);
}

juce::Label* FrubelLook::createComboBoxTextBox (juce::ComboBox&)
{
    // A label whose editor has the same limit, used for the editable text of every combo box this
    // look creates.
    struct BoundedText : juce::Label
    {
        juce::TextEditor* createEditorComponent() override
        {
            auto* editor = juce::Label::createEditorComponent();
            editor->setInputRestrictions ((int) maxPathBytes);
            return editor;
        }
    };
    return new BoundedText();
}

void FrubelLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                     const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                                     const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                     int itemIndex, juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE draws the icon and the name (on one line: a file's name may hold a line break); the
    // two columns it shows for files in rows wider than 450 pixels, in the places it leaves
    // them, follow here.
    juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, onOneLine (filename), icon, {}, {}, isDirectory, isItemSelected,
                                              itemIndex, list);
    // Rows 450 wide or narrower, and folders, show no size or date.
    if (width <= 450 || isDirectory)
        return;

    const auto id = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                   : juce::DirectoryContentsDisplayComponent::textColourId;
    // The colour comes from the list's component when it is one, else from this look.
    const auto* component = dynamic_cast<juce::Component*> (&list);
    g.setColour (component != nullptr ? component->findColour (id) : findColour (id));
    g.setFont ((float) height * 0.5f);

    // Size runs from 70% to 80% of the width, less a gap of 8, and the date runs from 80% to 8
    // pixels before the end: a row 600 wide puts size at 420 to 472 and date at 480 to 592.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

//==============================================================================
void FrubelLook::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                                 int height)
{
    // "- " marks an open section and "+ " a closed one, with a line along the bottom.
    drawBoxText (g, (isOpen ? "- " : "+ ") + name, { 0.0f, 0.0f, (float) width, (float) height },
                 juce::Justification::left);
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
}

// Property components get no background.
void FrubelLook::drawPropertyComponentBackground (juce::Graphics&, int, int, juce::PropertyComponent&)
{
}

void FrubelLook::drawPropertyComponentLabel (juce::Graphics& g, int width, int height, juce::PropertyComponent& component)
{
    // The name is laid over the component's full size rather than the width and height passed in,
    // which only place the line.
    drawBoxText (g, component.getName(),
                 { 0.0f, 0.0f, (float) component.getWidth(), (float) component.getHeight() },
                 juce::Justification::left);
    g.drawLine (0.0f, (float) height, (float) width, (float) height);
}

juce::Rectangle<int> FrubelLook::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    const auto W = component.getWidth();
    const auto third = W / 3;
    // The right third: a width of 300 gives x 200 and 100 wide; 301 gives x 201, still 100 wide.
    return { W - third, 0, third, component.getHeight() };
}

} // namespace vesk
