#include "framework/gui/EditorAlert.h"

#include "framework/gui/LayoutSlotProvider.h"

namespace vesk
{
namespace
{
// How JUCE's alert window lays itself out: it takes at most this share of its parent's width,
// keeps this much room beside its text, and lays the text out at least this wide where the
// parent leaves room. Lines no wider than what the last two leave are never broken again.
constexpr float alertShareOfParent = 0.7f;
constexpr float alertTextMargin = 40.0f;
constexpr float alertLeastTextWidth = 300.0f;

// An alert laid inside a component, which goes when that component goes. JUCE's modal state,
// which deletes it once it is answered, lets go of it when a parent of it is deleted first, and
// it would be left, undeleted.
class AlertInside : public juce::AlertWindow,
                    private juce::ComponentListener
{
public:
    AlertInside (const juce::String& title, juce::Component& container)
        : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, &container), parent (&container)
    {
        container.addComponentListener (this);
    }

    ~AlertInside() override
    {
        if (parent != nullptr)
            parent->removeComponentListener (this);
    }

private:
    void componentBeingDeleted (juce::Component&) override
    {
        parent->removeComponentListener (this);
        parent = nullptr;
        delete this;
    }

    juce::Component* parent;
};
} // namespace

juce::String shownName (const juce::String& name)
{
    if (name.length() <= maxShownNameLength)
        return name;

    const int kept = (maxShownNameLength - 3) / 2;
    return name.substring (0, kept) + "..." + name.substring (name.length() - kept);
}

juce::String wrapToWidth (const juce::String& text, const juce::Font& font, float maxWidth)
{
    juce::StringArray out;
    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        auto flush = [&out, &line] {
            out.add (line);
            line = {};
        };

        for (auto word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            const auto joined = line.isEmpty() ? word : line + " " + word;
            if (font.getStringWidthFloat (joined) <= maxWidth)
            {
                line = joined;
                continue;
            }

            if (line.isNotEmpty())
                flush();

            // A word wider than a line on its own is cut where the line is full.
            while (font.getStringWidthFloat (word) > maxWidth && word.length() > 1)
            {
                int fits = 1;
                while (fits < word.length() && font.getStringWidthFloat (word.substring (0, fits + 1)) <= maxWidth)
                    ++fits;
                out.add (word.substring (0, fits));
                word = word.substring (fits);
            }
            line = word;
        }
        flush();
    }
    return out.joinIntoString ("\n");
}

juce::AlertWindow* showAlertOver (juce::Component* anchor, const juce::String& title, const juce::String& message)
{
    juce::Component* editor = nullptr;
    if (anchor != nullptr)
    {
        if (auto* provider = LayoutSlotProvider::findFor (anchor))
            editor = provider->getComponent();
        if (editor == nullptr)
            editor = anchor->getTopLevelComponent();
    }

    auto* alert = editor != nullptr ? new AlertInside (title, *editor)
                                    : new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, nullptr);
    alert->addButton ("ok", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    alert->setEscapeKeyCancels (true);

    // Inside the editor rather than a window of its own: it takes the editor's width as its
    // parent's, and the text is broken to what fits in the part of it the window takes.
    float width = alertLeastTextWidth;
    if (editor != nullptr)
    {
        editor->addChildComponent (alert);
        width = juce::jlimit (40.0f, alertLeastTextWidth, (float) editor->getWidth() * alertShareOfParent - alertTextMargin);
    }

    alert->setMessage (wrapToWidth (message, alert->getLookAndFeel().getAlertWindowMessageFont(), width));
    // Laid out again, now that it knows its parent.
    alert->sendLookAndFeelChange();
    alert->enterModalState (true, nullptr, true);
    return alert;
}

void showKeptAlert (std::unique_ptr<juce::AlertWindow>& holder, const juce::MessageBoxOptions& options,
                    std::function<void (int)> onResult)
{
    holder.reset();
    holder.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        options.getTitle(), options.getMessage(), options.getButtonText (0), options.getButtonText (1), options.getButtonText (2),
        options.getIconType(), options.getNumButtons(), options.getAssociatedComponent()));
    if (holder == nullptr)
        return;

    // Only the holder deletes the alert: while the alert lives, so does the holder.
    juce::Component::SafePointer<juce::AlertWindow> shown (holder.get());
    auto answered = [&holder, shown, onResult = std::move (onResult)] (int result) {
        if (shown == nullptr)
            return;
        holder.reset();
        if (onResult)
            onResult (result);
    };
    holder->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answered)), false);
}
} // namespace vesk
