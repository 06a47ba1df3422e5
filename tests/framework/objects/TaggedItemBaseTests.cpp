/*
 * Checks how SimpleTaggedItem compares and copies: two items are the same tag when their values
 * match ignoring case and their types match exactly. The check must agree in both directions,
 * isDifferentFrom must be its negation, and a null item counts as different. A clone must be a new
 * object that keeps every field and still matches the original.
 */
#include "framework/objects/TaggedItemBase.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

TEST (TaggedItem, ValuesMatchIgnoringCaseTypesExactly)
{
    struct Case
    {
        const char *valueA, *typeA, *valueB, *typeB;
        bool same;
    };

    // The second case differs only in the type's case ("Quelix" against "quelix") and must not
    // match.
    for (auto c : { Case { "/presets/A.xml", "Quelix", "/presets/a.XML", "Quelix", true },
                    Case { "/presets/a.xml", "Quelix", "/presets/a.xml", "quelix", false },
                    Case { "/presets/a.xml", "Quelix", "/presets/b.xml", "Quelix", false },
                    Case { "", "", "", "", true } })
    {
        SimpleTaggedItem a (c.valueA, c.typeA, "a"), b (c.valueB, c.typeB, "b");
        SCOPED_TRACE (juce::String (c.valueA) + " " + c.typeA + " / " + c.valueB + " " + c.typeB);

        EXPECT_EQ (a.isSameTag (&b), c.same);
        EXPECT_EQ (b.isSameTag (&a), c.same);
        EXPECT_EQ (a.isDifferentFrom (&b), ! c.same);
    }

    SimpleTaggedItem item ("v", "t", "n");
    // A null item is not the same tag, so it counts as different.
    EXPECT_FALSE (item.isSameTag (nullptr));
    EXPECT_TRUE (item.isDifferentFrom (nullptr));
}

TEST (TaggedItem, CloneIsAnEqualSeparateItem)
{
    SimpleTaggedItem original ("/presets/Warm.xml", "Quelix", "Warm");
    std::unique_ptr<TaggedItemBase> copy (original.clone());

    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy.get(), &original);
    EXPECT_EQ (copy->getTagValue(), "/presets/Warm.xml");
    EXPECT_EQ (copy->getTagType(), "Quelix");
    EXPECT_EQ (copy->getName(), "Warm");
    // The icon is not a constructor argument, yet the clone must report "star".
    EXPECT_EQ (copy->getIconName(), "star");
    EXPECT_TRUE (copy->isSameTag (&original));
}

} // namespace
} // namespace vesk
