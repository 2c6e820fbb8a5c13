// Laying out texts with inline sprite tags, with a font of fixed-width letters.
#include <gtest/gtest.h>

#include "platform/sdl/TextLayout.h"

namespace Kestrix {
namespace {

using K = TextToken::Kind;

// Checks the steps that turn a text into placed lines: ParseTextTokens splits it into tokens,
// LayoutText places them as runs, and FitText looks for a size at which the block fits. Simple
// arithmetic stands in for real fonts, so the expected positions can be worked out by hand.
// TenPixelLetters has one fixed size and serves LayoutText; ScalingLetters grows with the pixel
// size, without which FitText would gain nothing from trying a smaller one.
TextMetrics TenPixelLetters() {
    TextMetrics m;
    // This counts bytes, so a letter is 10 wide for ASCII texts alone; the layout tests keep to
    // those.
    m.width = [](const std::string& s) { return 10.0f * static_cast<float>(s.size()); };
    m.spriteAspect = [](const std::string& name) { return name == "wide" ? 2.0f : 1.0f; };
    m.lineHeight = 20;
    m.spriteScale = 1.0f;
    return m;
}

struct ParseCase {
    const char* name;
    const char* text;
    std::vector<TextToken> tokens;
};

class ParseTextTokensTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTextTokensTest, SplitsWordsSpacesSpritesAndBreaks) {
    EXPECT_EQ(ParseTextTokens(GetParam().text), GetParam().tokens);
}

// A Word token is a piece to keep together, not necessarily a whole word: in the Japanese cases,
// neighbouring Word tokens with no Space between them mark a place where a line may end. A tag
// that does not match the expected form falls back to plain text and is split at its spaces, so
// the unclosed sprite tag gives two words.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTextTokensTest,
    ::testing::Values(
        ParseCase{"Plain", "Buy now", {{K::Word, "Buy"}, {K::Space, ""}, {K::Word, "now"}}},
        ParseCase{"SpriteTag",
                  "<sprite name=\"chip_icon\">25",
                  {{K::Sprite, "chip_icon"}, {K::Word, "25"}}},
        ParseCase{"SingleQuotes",
                  "a<sprite name='x'>b",
                  {{K::Word, "a"}, {K::Sprite, "x"}, {K::Word, "b"}}},
        ParseCase{"LineBreak", "one\ntwo", {{K::Word, "one"}, {K::Break, ""}, {K::Word, "two"}}},
        ParseCase{"UnclosedTagIsText",
                  "<sprite name=\"x\"",
                  {{K::Word, "<sprite"}, {K::Space, ""}, {K::Word, "name=\"x\""}}},
        ParseCase{"EmptyNameIsText",
                  "<sprite name=\"\">",
                  {{K::Word, "<sprite"}, {K::Space, ""}, {K::Word, "name=\"\">"}}},
        ParseCase{"OtherTagIsText", "<b>x", {{K::Word, "<b>x"}}},
        ParseCase{"ColorTags",
                  "<color=#FF0000>no</color>!",
                  {{K::ColorOn, "#FF0000"}, {K::Word, "no"}, {K::ColorOff, ""}, {K::Word, "!"}}},
        ParseCase{"BadColorIsText", "<color=#FF00>x", {{K::Word, "<color=#FF00>x"}}},
        ParseCase{"JapaneseBreaksBesideEveryCharacter",
                  "時間切れ！OK",
                  {{K::Word, "時"},
                   {K::Word, "間"},
                   {K::Word, "切"},
                   {K::Word, "れ！"},
                   {K::Word, "OK"}}},
        ParseCase{"BracketsAndSmallKanaStayWithTheirNeighbours",
                  "「ビンゴ」ちょっと",
                  {{K::Word, "「ビ"},
                   {K::Word, "ン"},
                   {K::Word, "ゴ」"},
                   {K::Word, "ちょっ"},
                   {K::Word, "と"}}},
        ParseCase{"KoreanBreaksAtSpaces",
                  "빙고 두 번!",
                  {{K::Word, "빙고"},
                   {K::Space, ""},
                   {K::Word, "두"},
                   {K::Space, ""},
                   {K::Word, "번!"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutText, KeepsOneLineWhenItFits) {
    const TextBlock block =
        LayoutText(ParseTextTokens("ab cd"), TenPixelLetters(), 100, Text::Align::Left);
    ASSERT_EQ(block.runs.size(), 1u);
    EXPECT_EQ(block.runs[0].content, "ab cd");
    EXPECT_FLOAT_EQ(block.width, 50);
    EXPECT_FLOAT_EQ(block.height, 20);
}

// The first two words take 70 of the 75; adding " ghi" would make 110, so the third word moves one
// line height down, to y = 20.
TEST(LayoutText, WrapsAtTheWidthAndDropsTheSpaceAtTheBreak) {
    const TextBlock block =
        LayoutText(ParseTextTokens("abc def ghi"), TenPixelLetters(), 75, Text::Align::Left);
    ASSERT_EQ(block.runs.size(), 2u);
    EXPECT_EQ(block.runs[0].content, "abc def");
    EXPECT_EQ(block.runs[1].content, "ghi");
    EXPECT_FLOAT_EQ(block.runs[1].y, 20);
    EXPECT_FLOAT_EQ(block.height, 40);
}

// The ten-letter word is 100 wide against a limit of 50 and is not split. widestWord reports it,
// so a caller can tell that the wrapped block still overflows.
TEST(LayoutText, AWordWiderThanTheLimitStandsAlone) {
    const TextBlock block =
        LayoutText(ParseTextTokens("a abcdefghij b"), TenPixelLetters(), 50, Text::Align::Left);
    ASSERT_EQ(block.runs.size(), 3u);
    EXPECT_FLOAT_EQ(block.widestWord, 100);
}

// A limit of 0 turns wrapping off. The sprite is 20 * 1.0 * 2 = 40 wide, and the digits start
// right after it.
TEST(LayoutText, SpritesTakeTheLineHeightTimesTheirAspect) {
    const TextBlock block = LayoutText(ParseTextTokens("<sprite name=\"wide\">12"),
                                       TenPixelLetters(), 0, Text::Align::Left);
    ASSERT_EQ(block.runs.size(), 2u);
    EXPECT_EQ(block.runs[0].kind, TextRun::Kind::Sprite);
    EXPECT_FLOAT_EQ(block.runs[0].width, 40);
    EXPECT_FLOAT_EQ(block.runs[1].x, 40);
}

// Neighbouring text of one colour is joined into a single run, so the spaces stay with the words
// outside the span: "a " is two letters long and puts "bc" at x = 20.
TEST(LayoutText, AColourSpanIsARunOfItsOwnWithItsColour) {
    const TextBlock block = LayoutText(ParseTextTokens("a <color=#00BBFF>bc</color> d"),
                                       TenPixelLetters(), 0, Text::Align::Left);
    ASSERT_EQ(block.runs.size(), 3u);
    EXPECT_EQ(block.runs[0].content, "a ");
    EXPECT_EQ(block.runs[0].color, "");
    EXPECT_EQ(block.runs[1].content, "bc");
    EXPECT_EQ(block.runs[1].color, "#00BBFF");
    EXPECT_FLOAT_EQ(block.runs[1].x, 20);
    EXPECT_EQ(block.runs[2].content, " d");
}

struct AlignCase {
    Text::Align align;
    float x;  // of the short line under a 60-pixel one
};

class LayoutAlignTest : public ::testing::TestWithParam<AlignCase> {};

// Lines are aligned against the widest one, since there is no width limit here: the 20-wide line
// has 60 - 20 = 40 to spare, giving x = 0, 20 or 40.
TEST_P(LayoutAlignTest, AlignsEachLineInTheBlock) {
    const TextBlock block =
        LayoutText(ParseTextTokens("abcdef\nab"), TenPixelLetters(), 0, GetParam().align);
    ASSERT_EQ(block.runs.size(), 2u);
    EXPECT_FLOAT_EQ(block.runs[1].x, GetParam().x);
}

INSTANTIATE_TEST_SUITE_P(Aligns, LayoutAlignTest,
                         ::testing::Values(AlignCase{Text::Align::Left, 0},
                                           AlignCase{Text::Align::Center, 20},
                                           AlignCase{Text::Align::Right, 40}));

// Letters half as wide as the size is tall, lines as tall as the size: measures that
// scale with the size as a font's do.
MetricsAtSize ScalingLetters() {
    return [](int px) -> std::optional<TextMetrics> {
        TextMetrics m;
        const float size = static_cast<float>(px);
        // The size is captured by value because the returned metrics outlive this call.
        m.width = [size](const std::string& s) {
            return 0.5f * size * static_cast<float>(s.size());
        };
        m.spriteAspect = [](const std::string&) { return 1.0f; };
        m.lineHeight = size;
        return m;
    };
}

// Many lines may stand out of their rectangle by part of one line, not by a share of
// them all: nine lines of 20 in a box of 160 are drawn smaller.
TEST(FitText, ManyLinesStandOutOfTheirRectangleByPartOfOneLineAtMost) {
    // Nine lines at 20 are 180 high, a whole line over the box. The width plays no part, as "ab"
    // takes 20 of 200.
    const std::string nine = "ab\nab\nab\nab\nab\nab\nab\nab\nab";
    int px = 20;
    const TextBlock block =
        FitText(ParseTextTokens(nine), ScalingLetters(), px, 200, 160, Text::Align::Center);
    EXPECT_LT(px, 20);
    EXPECT_LE(block.height, 160 + LINE_GAP_SLACK * static_cast<float>(px));
    // FitText takes the wanted size in px and leaves the chosen one there, so px is set again
    // before the next call.
    px = 20;
    FitText(ParseTextTokens("ab"), ScalingLetters(), px, 200, 18, Text::Align::Center);
    EXPECT_EQ(px, 20) << "one line may take its line gap beyond the box";
}

// A text that must stay on one line is drawn smaller where it is too wide; a wrapping one
// takes a second line at its own size.
TEST(FitText, AOneLineTextIsDrawnSmallerInsteadOfWrapping) {
    const auto tokens = ParseTextTokens("abcd efgh");  // 90 wide at 20
    int px = 20;
    TextBlock block =
        FitText(tokens, ScalingLetters(), px, 60, 50, Text::Align::Center, /*wrap=*/false);
    // Nine letters at half the size each: 4.5 * 13 = 58.5 fits in 60 while 4.5 * 14 = 63 does not,
    // so 13 is the largest whole size that stays on one line.
    EXPECT_EQ(px, 13);
    EXPECT_FLOAT_EQ(block.height, 13);
    EXPECT_LE(block.width, 60);
    px = 20;
    block = FitText(tokens, ScalingLetters(), px, 60, 50, Text::Align::Center);
    // Wrapped, each word is 40 wide and the two lines are 40 high, within the 60 by 50 box, so the
    // size stays as it was.
    EXPECT_EQ(px, 20);
    EXPECT_FLOAT_EQ(block.height, 40);
}

}  // namespace
}  // namespace Kestrix
