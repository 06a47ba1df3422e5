#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/IconSource.h"
#include "framework/objects/XmlAble.h"
#include "parameters/ModulationTarget.h"

#include <atomic>

namespace vesk
{
class Parameter;
class ParameterOption;
class ParameterInteractionListener;
class ParameterSlider;
class VeskHistory;

// Recomputes an object's derived values when one of its parameters changed.
class ParamaterRecalculator
{
public:
    virtual void recalculate (Parameter* changed) = 0;
    virtual ~ParamaterRecalculator() = default;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParamaterRecalculator)
};

// Turns typed text into a value for a parameter.
class ParameterTextReader
{
public:
    virtual double textToValue (Parameter* p, const juce::String& text) = 0;
    virtual ~ParameterTextReader() = default;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterTextReader)
};

// Turns a parameter's value and name into display text.
class ParameterTextConverter
{
public:
    virtual ~ParameterTextConverter() = default;

    // The value with two decimals.
    virtual juce::String valueToText (Parameter* p);

    // The parameter's display name.
    virtual juce::String nameText (Parameter* p);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterTextConverter)
};

// Something that makes a view of itself.
class UISource : public virtual juce::ChangeBroadcaster
{
public:
    ~UISource() override = default;

    // A new view, owned by the caller.
    virtual juce::Component* createComponent() = 0;
};

// A double value the user edits: a range and default (given by the kinds), clamping, named
// options, text conversion both ways, two XML forms, listeners and one recalculator told after
// every change, and undo records of user edits. Every parameter is a modulation target.
//
// setValue takes no lock. Every view that edits a value (the slider's drags, wheel, typed text and
// option menu, the parameter pop-up, the mute and solo buttons) holds its LockSource lock around
// each setValue, and the audio thread reads values under the same lock or reads the atomic value.
// Where no view is involved the value takes no lock of its own: undo and redo set it on the message
// thread (under the frame lock when the undo panel or the editor's keys run them), restores from
// presets and the default state set it on the message thread, and a host restore suspends
// processing.
class Parameter : public ModulationTarget,
                  public virtual XmlAble,
                  public virtual juce::ChangeListener,
                  public ParameterTextConverter,
                  public virtual IconSource,
                  public virtual UISource
{
public:
    // Told synchronously, on the changing thread, after every change.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (Parameter* p) = 0;
    };

    static const juce::String ClassName;

    ~Parameter() override;

    //==============================================================================
    // Identity. The name is also the type name, so the element tag follows the name.
    void setName (const juce::String& newName) override;
    void setName (const juce::String& newName, bool force) override;

    juce::String getDisplayName() const override;
    virtual void setDisplayName (const juce::String& newDisplayName);

    virtual void setDescription (const juce::String& newDescription);
    virtual juce::String getDescription() const;

    juce::String getIconName() const override;
    void setIconName (const juce::String& newIconName);

    //==============================================================================
    // Value.
    double getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    // The one way a value changes. Does nothing when v equals the stored value (or is NaN).
    // Clamps v to the range while clamping is on, stores it through valueChanged, recalculates,
    // tells the modulation value listeners (when notify), records an undo step (with an undo
    // manager), sends a change message and tells the listeners, first to last.
    void setValue (juce::UndoManager* undoManager, bool notify, double v);

    // The same; with an undo manager and a non-empty name the record opens a new transaction
    // of that name.
    void setValue (juce::UndoManager* undoManager, const juce::String& transactionName, bool notify, double v);

    // (value - minimum) / (maximum - minimum); the maximum itself for an empty range.
    double getNormalisedValue() const;
    void setNormalisedValue (juce::UndoManager* undoManager, bool notify, double n);

    virtual double getRangeLength() const;

    virtual double getMinimum() const { return 0.0; }
    virtual double getMaximum() const { return 1.0; }
    virtual double getDefaultValue() const { return 0.0; }

    // The hook every change passes; stores the single-precision copy.
    virtual void valueChanged (double v);

    // The normalised value a drag starts from (and the "before" of undo records).
    void beginDrag();
    virtual double getDragStartNormalisedValue() const;

    // Sets the normalised value to drag start + amount * step (clamped by setValue).
    virtual void nudge (double amount, double step);

    // Records one ParameterChangeHistoryItem in the undo manager's current transaction when the
    // normalised value moved since beginDrag (or since the last setValue with an undo manager).
    void createUndoableChange (juce::UndoManager* undoManager);

    // The steps of one edit of several parameters from a control: every drag start, last to
    // first; every value, last to first, each set under the control's lock only around its own
    // change; then one undo record per parameter that moved, first to last. Parameters that
    // are gone are passed over.
    static void beginDragAll (const juce::Array<juce::WeakReference<Parameter>>& parameters);
    static void setAllValues (const juce::Array<juce::WeakReference<Parameter>>& parameters,
                              juce::Component* control, double v);
    static void createUndoableChanges (const juce::Array<juce::WeakReference<Parameter>>& parameters,
                                       juce::UndoManager* undoManager);

    bool isReadOnly() const { return readOnly; }
    bool isLocked() const { return locked; }

    // While on (the default) setValue clamps to the range.
    bool isClampedToRange() const { return clampToRange; }
    void setClampToRange (bool shouldClamp) { clampToRange = shouldClamp; }

    // A fraction of the range per pixel (drags) or per wheel notch.
    virtual double getStepSize (const juce::ModifierKeys& mods, bool forWheel) = 0;

    //==============================================================================
    // Listeners, recalculator, text reader and converter.
    void addListener (Listener* listener);

    void setRecalculator (ParamaterRecalculator* newRecalculator);
    virtual ParamaterRecalculator* getRecalculator() const;

    virtual void setTextReader (ParameterTextReader* reader);
    virtual ParameterTextReader* getTextReader() const;
    ParameterTextConverter* getTextConverter() const;

    int getNumInteractionListeners() const;
    ParameterInteractionListener* getInteractionListener (int index) const;

    //==============================================================================
    // Presentation.
    virtual juce::String getText();
    double getCentreValue() const { return centreValue; }

    // A new slider editing the parameter, owned by the caller.
    juce::Component* createComponent() override;

    // A component shown under the parameter's slider in its pop-up; none by default.
    virtual juce::Component* createPopupExtension();

    // Hooks for views; nothing calls them by default.
    virtual void configureSlider (ParameterSlider* slider);
    virtual void onInteractionStart();

    //==============================================================================
    // Options.
    virtual void addOption (ParameterOption* option);
    int getNumOptions() const { return options.size(); }
    const juce::OwnedArray<ParameterOption>& getOptions() const { return options; }

    // The flag, and at least one option.
    virtual bool canStepThroughOptions() const;
    virtual void setCanStepThroughOptions (bool canStep);

    virtual juce::int64 getSelectedOptionId() const;
    virtual void setSelectedOptionId (juce::int64 id);

    // The option whose value equals the value or whose id (not 0) is the selected id, searched
    // from the first; null when none.
    ParameterOption* getCurrentOption() const;

    // Adds the options as items firstId + 1 ... firstId + n, the current one ticked.
    // Answers the next free id.
    int addOptionsToMenu (juce::PopupMenu& menu, int firstId);

    // Shows the parameter's menu for the control that edits `parameters` (its options, then
    // the modulation entries for connection slot `modulationSlot`), opening at the screen
    // position clicked. The menu is asynchronous; a chosen option sets every parameter under the
    // control's lock and is recorded as one undo item per parameter in the control's history.
    void showContextMenu (juce::Component* control,
                          juce::Point<int> clickOnScreen,
                          const juce::Array<juce::WeakReference<Parameter>>& parameters,
                          int modulationSlot);

    // What showContextMenu does with the chosen item (0 when the menu was dismissed).
    void handleContextMenuResult (int result,
                                  juce::Component* control,
                                  const juce::Array<juce::WeakReference<Parameter>>& parameters,
                                  int modulationSlot);

    //==============================================================================
    // XML, the object path: an element tagged lower case of (name + "parameter").
    juce::String getClassTag() const override;
    void addToXml (juce::XmlElement* parent, int mode) override;
    void saveMembers (juce::XmlElement* element, int mode) override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;

    // Writes "name", "value" and the "modulations" child on the given element.
    virtual void writeToXml (juce::XmlElement* element, int mode);

    // Reads the element: nothing for a locked parameter unless mode is 0 (the host state);
    // otherwise "locked", "value" (through setValue with the history; a missing or non-finite
    // value keeps the value), "name" (a missing one keeps the name) and the modulations.
    virtual void readFromXml (juce::XmlElement* element, int mode, VeskHistory* history);

    // XML, the list path: one "parameter" element named getName() + suffix.
    virtual juce::XmlElement* createXml (const juce::String& suffix, int mode);
    virtual void addToContainerXml (juce::XmlElement* container, int mode, const juce::String& suffix);

    // Finds the parameter's element and sets its value (through an UndoableParameterChange
    // when a history is given). A locked parameter restores nothing; a non-finite value keeps
    // the current one.
    virtual void restoreFromContainerXml (juce::XmlElement* element, int mode, VeskHistory* history,
                                          const juce::String& suffix);

    // The element itself when it is this parameter's "parameter" element, else its matching
    // child; null when there is none.
    juce::XmlElement* findXmlElement (juce::XmlElement* element, const juce::String& suffix) const;

    // Listening is part of the parameter's interface; no change message alters a parameter.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

protected:
    explicit Parameter (const juce::String& name);

    // Stores the value itself, for kinds whose valueChanged adjusts it.
    void storeValue (double v) noexcept { value.store (v, std::memory_order_relaxed); }

    juce::String iconName;
    double centreValue = 0.0;

private:
    bool hasEqualValue (double v) const;
    bool isCurrentOption (const ParameterOption& option) const;

    juce::WeakReference<ParamaterRecalculator> recalculator;
    juce::WeakReference<ParameterTextConverter> textConverter;
    juce::WeakReference<ParameterTextReader> textReader;
    juce::OwnedArray<ParameterOption> options;
    juce::Array<ParameterInteractionListener*> interactionListeners;
    juce::Array<Listener*> listeners;
    bool stepThroughOptions = true;
    bool locked = false;
    bool readOnly = false;
    // A value no range holds, so that the first setValue (every kind's constructor sets its
    // default) always differs from it and runs the whole change sequence.
    std::atomic<double> value { 345236256.12325346 };
    juce::int64 selectedOptionId = 0;
    bool clampToRange = true;
    juce::String description;
    juce::String displayName;
    double rememberedNormalised = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Parameter)
    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
} // namespace vesk
