/*
 * Pins down how JSON text becomes a tree of values and is written back, how values convert between
 * kinds, and how the ordered map behaves. Parsing gives an empty result and an error text for
 * input it refuses. The two ways to read a value differ: the checked accessors throw on a wrong
 * kind, while ConvertValue tries to convert and returns nothing if it cannot. The tests share no
 * state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Value.h"
#include "base/ValueJson.h"

namespace Kestrix {
namespace {

TEST(ValueJson, ReadingKeepsMemberOrderAndKinds) {
    auto value = ParseJson(R"({"z":1,"a":2.5,"m":"t","b":true,"n":null,"l":[1,"x"],"o":{"k":-3}})");
    ASSERT_TRUE(value);
    const ValueMap& map = value->AsMap();
    std::string keys;
    for (const auto& [key, member] : map) keys += key;
    // The order of the text, not the alphabet: sorted keys would give "ablmnoz".
    EXPECT_EQ(keys, "zambnlo");
    EXPECT_EQ(map.Find("z")->GetKind(), Value::Kind::Int);
    EXPECT_EQ(map.Find("a")->GetKind(), Value::Kind::Real);
    EXPECT_EQ(map.Find("m")->AsText(), "t");
    EXPECT_TRUE(map.Find("n")->IsNull());
    EXPECT_EQ(map.Find("o")->AsMap().Find("k")->AsInt(), -3);
}

// The 2.0 keeps its fraction so that it reads back as a real, not an integer. Control characters
// are written as escapes, but é stays as it is.
TEST(ValueJson, WritingIsCompactAndRoundTrips) {
    const std::string text =
        R"({"b":[1,2.5,"q\"\\\n\u0001",null,true],"a":{"x":{}},"e":[],"r":2.0,"u":"é"})";
    auto value = ParseJson(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(ToJsonText(*value), text);
}

TEST(ValueJson, DateLikeTextsStayTexts) {
    auto value = ParseJson(R"({"when":"2024-01-02T03:04:05Z"})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->AsMap().Find("when")->AsText(), "2024-01-02T03:04:05Z");
}

// The key keeps its first position and takes its last value.
TEST(ValueJson, RepeatedKeyReplacesTheEarlierValueInPlace) {
    auto value = ParseJson(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(ToJsonText(*value), R"({"a":3,"b":2})");
}

// The first number is exactly INT64_MAX. The second is 2^64 - 1, which a double can only
// approximate.
TEST(ValueJson, IntegersBeyondSixtyFourBitsBecomeReals) {
    auto value = ParseJson("[9223372036854775807,18446744073709551615]");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->AsList()[0].AsInt(), INT64_MAX);
    EXPECT_TRUE(value->AsList()[1].IsReal());
}

// Besides broken syntax, this covers raw invalid UTF-8, a raw tab in a string, unpaired
// surrogates, and 3E633, which is too large for a double.
TEST(ValueJson, RefusesWhatIsNotOneJsonValue) {
    for (const char* text :
         {"", "{", "{\"a\":}", "[1,]", "1 2", "nul", "\"\xff\"", "{'a':1}", "01", "1.", ".5", "-",
          "1e", "3E633", "\"\\ud800\"", "\"\\udc00x\"", "\"a\tb\"", "[1]x"}) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ValueJson, ReadsEscapesNumbersAndAByteOrderMark) {
    auto value = ParseJson("\xEF\xBB\xBF [\"\\u00e9\\ud83c\\udfb2\\/\", -0, 1E+2, 1e-400, -12]");
    ASSERT_TRUE(value);
    const ValueList& list = value->AsList();
    EXPECT_EQ(list[0].AsText(), "\xC3\xA9\xF0\x9F\x8E\xB2/");
    EXPECT_EQ(list[1].AsInt(), 0);
    EXPECT_EQ(list[2].AsReal(), 100.0);
    EXPECT_EQ(list[3].AsReal(), 0.0);
    EXPECT_EQ(list[4].AsInt(), -12);
}

TEST(ValueJson, RefusesNestingDeeperThanTheLimit) {
    const std::string ok(MAX_JSON_DEPTH, '[');
    EXPECT_TRUE(ParseJson(ok + std::string(MAX_JSON_DEPTH, ']')));
    const std::string deep(100000, '[');
    std::string error;
    EXPECT_FALSE(ParseJson(deep, &error));
    // The brackets are never closed either, so the wording shows that the depth limit refused the
    // text.
    EXPECT_NE(error.find("nesting"), std::string::npos);
}

TEST(ValueJson, WritingReplacesInvalidUtf8) {
    // The literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(ToJsonText(Value(std::string("a\xff"
                                           "b"))),
              "\"a\xEF\xBF\xBD"
              "b\"");
    // Each bad byte gets its own replacement character, so two bytes become two.
    EXPECT_EQ(ToValidUtf8("\xC0\x80ok"), "\xEF\xBF\xBD\xEF\xBF\xBDok");
    EXPECT_TRUE(IsValidUtf8("h\xC3\xA9llo \xF0\x9F\x8E\xB2"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
}

TEST(ValueJson, NonFiniteRealsAreWrittenAsNull) {
    // 1e308 * 10 overflows to infinity, for which JSON has no number.
    EXPECT_EQ(ToJsonText(Value(ValueList{Value(1e308 * 10), Value(0.5)})), "[null,0.5]");
}

struct ConversionCase {
    const char* name;
    Value value;
    // In this and the fields below, nullopt means that the conversion must be refused.
    std::optional<int32_t> asInt;
    std::optional<float> asFloat;
    std::optional<bool> asBool;
    std::optional<std::string> asText;
};

TEST(ConvertValue, FollowsTheGameRules) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. Spaces around a
    // number are ignored for numbers but kept in the text. 2^40 is refused as int32 rather than
    // cut short, yet a float holds it exactly.
    const ConversionCase cases[] = {
        {"int", Value(7), 7, 7.0f, true, "7"},
        {"zero", Value(0), 0, 0.0f, false, "0"},
        {"real rounds half to even", Value(2.5), 2, 2.5f, true, "2.5"},
        {"real rounds up", Value(3.5), 4, 3.5f, true, "3.5"},
        {"negative real", Value(-1.5), -2, -1.5f, true, "-1.5"},
        {"numeric text", Value(" 12 "), 12, 12.0f, std::nullopt, " 12 "},
        {"boolean text", Value("TRUE"), std::nullopt, std::nullopt, true, "TRUE"},
        {"word", Value("abc"), std::nullopt, std::nullopt, std::nullopt, "abc"},
        {"bool", Value(true), 1, 1.0f, true, "True"},
        {"null", Value(), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"out of int32", Value(int64_t{1} << 40), std::nullopt, 1099511627776.0f, true,
         "1099511627776"},
        {"map", Value(ValueMap{}), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertValue<int32_t>(c.value), c.asInt);
        EXPECT_EQ(ConvertValue<float>(c.value), c.asFloat);
        EXPECT_EQ(ConvertValue<bool>(c.value), c.asBool);
        EXPECT_EQ(ConvertValue<std::string>(c.value), c.asText);
    }
}

TEST(OrderedMap, LargeMapsKeepOrderAndFindEveryKey) {
    ValueMap map;
    // Inserted from k999 down to k0, so the key k3 holds 996.
    for (int i = 0; i < 1000; ++i) map.Set("k" + std::to_string(999 - i), i);
    map.Set("k500", -1);  // replaces in place
    ASSERT_EQ(map.size(), 1000u);
    EXPECT_EQ(map.front().first, "k999");
    for (int i = 0; i < 1000; ++i) {
        const Value* v = map.Find("k" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->AsInt(), i == 500 ? -1 : 999 - i);
    }
    EXPECT_TRUE(map.Erase("k3"));
    EXPECT_FALSE(map.Contains("k3"));
    EXPECT_TRUE(map.Contains("k4"));
}

TEST(Value, CheckedAccessorsRefuseOtherKinds) {
    EXPECT_THROW(Value("x").AsInt(), ValueKindError);
    EXPECT_THROW(Value(1).AsMap(), ValueKindError);
    // An integer may be read as a real, the one step between kinds accepted here.
    EXPECT_DOUBLE_EQ(Value(3).AsReal(), 3.0);
}

}  // namespace
}  // namespace Kestrix
