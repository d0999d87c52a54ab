// A line's own text, inside its record or on the heap: it must read as the
// text it was given through every copy, move and assignment.
#include "lines/inline_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tamsor::lines {
namespace {

// Around the edge between inside and heap, and both ends.
std::vector<std::string> Texts() {
    return {"", "gd1.example", std::string(InlineText::kInlineCapacity, 'a'),
            std::string(InlineText::kInlineCapacity + 1, 'b'),
            "a-very-long-server-name.of-some-line.provider.example.com"};
}

TEST(InlineTextTest, KeepsItsTextThroughCopiesMovesAndAssignments) {
    for (const std::string& text : Texts()) {
        for (const std::string& other : Texts()) {
            InlineText original(text);
            EXPECT_EQ(original.view(), text);
            EXPECT_EQ(original.OnHeap(), text.size() > InlineText::kInlineCapacity) << text;

            InlineText copied(original);
            InlineText assigned(other);
            assigned = original;
            EXPECT_EQ(copied, text);
            EXPECT_EQ(assigned, text);
            EXPECT_EQ(original, text);  // copies leave the source alone

            InlineText moved(std::move(copied));
            InlineText moveAssigned(other);
            moveAssigned = std::move(assigned);
            EXPECT_EQ(moved, text);
            EXPECT_EQ(moveAssigned, text);
            EXPECT_TRUE(copied.empty());    // NOLINT(bugprone-use-after-move)
            EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move)
        }
    }
}

TEST(InlineTextTest, AssignmentsFromItselfKeepTheText) {
    for (const std::string& text : Texts()) {
        InlineText self(text);
        InlineText& alias = self;
        self = alias;
        EXPECT_EQ(self, text);
        self = std::move(alias);
        EXPECT_EQ(self, text);
        // Made from a view into its own characters: its tail.
        self = InlineText(self.view().substr(text.size() / 2));
        EXPECT_EQ(self, text.substr(text.size() / 2));
    }
}

TEST(InlineTextTest, LowerCasesOnlyAsciiLettersOnTheWayIn) {
    const std::string upper = "GD1.Example.COM-" + std::string(40, 'X') + "-\xE5\xB9\xBF";
    InlineText inside;
    inside.AssignLowerCaseAscii("GD1.Example.COM");
    EXPECT_EQ(inside, "gd1.example.com");
    InlineText onHeap("previous");
    onHeap.AssignLowerCaseAscii(upper);
    EXPECT_EQ(onHeap, "gd1.example.com-" + std::string(40, 'x') + "-\xE5\xB9\xBF");
    EXPECT_TRUE(onHeap.OnHeap());
    onHeap.AssignLowerCaseAscii("Short");
    EXPECT_EQ(onHeap, "short");
    EXPECT_FALSE(onHeap.OnHeap());
}

}  // namespace
}  // namespace tamsor::lines
