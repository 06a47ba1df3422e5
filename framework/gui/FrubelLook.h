#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

// The palette every view of the program draws with.
inline const juce::Colour colourBase                 { (juce::uint8) 82,  (juce::uint8) 81,  (juce::uint8) 80 };
inline const juce::Colour colourBaseLight            { (juce::uint8) 164, (juce::uint8) 162, (juce::uint8) 160 };
inline const juce::Colour colourBaseDark             { (juce::uint8) 41,  (juce::uint8) 41,  (juce::uint8) 40 };
inline const juce::Colour colourBaseDarkTranslucent  { (juce::uint8) 41,  (juce::uint8) 41,  (juce::uint8) 40, (juce::uint8) 191 };
inline const juce::Colour colourBlack                { (juce::uint8) 0,   (juce::uint8) 0,   (juce::uint8) 0 };
inline const juce::Colour colourLightGrey            { (juce::uint8) 192, (juce::uint8) 192, (juce::uint8) 192 };
inline const juce::Colour colourHighlight            { (juce::uint8) 108, (juce::uint8) 150, (juce::uint8) 196 };
inline const juce::Colour colourHighlightTranslucent { (juce::uint8) 108, (juce::uint8) 150, (juce::uint8) 196, (juce::uint8) 51 };
inline const juce::Colour colourWhite                { (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255 };
inline const juce::Colour colourDimWhite             { (juce::uint8) 191, (juce::uint8) 191, (juce::uint8) 191 };

// Side of every icon square and icon button, height of rows, bars and titles.
inline constexpr int rowHeight = 18;
// Width unit of wider controls.
inline constexpr int columnUnit = 30;

// The program's look: flat dark-grey boxes with white text and a soft bevel, also for JUCE's own
// components (alerts, file choosers, device settings), whose colours it sets to match. Labels
// keep their own text and background colours. Constructing it makes it JUCE's default look;
// destroying it hands the default back to JUCE.
class FrubelLook : public juce::LookAndFeel_V3,
                   public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<FrubelLook>;

    FrubelLook();
    ~FrubelLook() override;

    //==============================================================================
    // Drawing helpers that views call from their own paint code.

    // A rounded outline with a light (raised, depth > 0) or shadow (sunken) gradient; depth
    // sets how far the shade reaches. A negative corner size means the standard corner.
    static void drawBevel (juce::Graphics& g, juce::Colour baseColour, float x, float y, float w, float h,
                           float depth, float cornerSize);
    // Text (white unless told otherwise) fitted into the area inset by 2 pixels, turned a
    // quarter turn (reading downwards) when the area is taller than wide.
    static void drawBoxText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification, juce::Colour colour = colourWhite);
    static void fillRoundedBox (juce::Graphics& g, juce::Colour colour, float x, float y, float w, float h,
                                float cornerSize);
    static void fillBackgroundBox (juce::Graphics& g, float x, float y, float w, float h, float cornerSize);
    static juce::Font getFontForHeight (float width, float height);
    static float getCornerSize();

    //==============================================================================
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOver, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOver, bool isButtonDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    // The title bar's buttons as squares of its height, so that their glyphs stand upright (a
    // box taller than wide turns its text).
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // A file chooser's row as JUCE lays it out, with the size and date columns in the colour of
    // the file's name rather than JUCE's fixed dark grey, which the look's dark rows would hide.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // JUCE makes a file of the text typed into a file chooser's boxes and a file name box (the
    // missing-file dialog's rows), and its File takes a path of many "/." segments apart in time
    // that grows with the square of their number: a long paste held the program. Those boxes, a
    // file chooser's name box and every combo box's text, take no more characters than a path to
    // a file may have bytes.
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;

    void drawPropertyPanelSectionHeader (juce::Graphics&, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    void drawPropertyComponentLabel (juce::Graphics&, int width, int height, juce::PropertyComponent&) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent&) override;

private:
    juce::Path arrowPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrubelLook)
};

// The one look shared by every frame of the process, created on first use; hosts build frames on
// threads of their own, and the reference is taken under the look's lock. The look is deleted
// with the last reference, and the next call makes a new one. Null only for a call made while the
// shared look is being constructed on this thread.
FrubelLook::Ptr getSharedLookAndFeel();

// Lets go of a reference to the shared look under the look's lock, so that the last one, which
// deletes it, never meets another thread taking it up.
void releaseSharedLookAndFeel (FrubelLook::Ptr& look);

} // namespace vesk
