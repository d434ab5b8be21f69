/*
 * Pins the JSON form of the settings file in both directions. A golden file ties encodeState to
 * exact bytes, and several decoding tests take that same file, change one thing, and expect either
 * the resulting state or an error naming the place. Expected states derive from the shared sample
 * state, so the sample, the golden file and the codec have to change together.
 */
#include "core/StateCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/tests/StateFixtures.h"

namespace vormelo {
namespace {

using Json = nlohmann::json;

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which then fails the comparison or the parse in the calling test.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

const std::string goldenPath = std::string(VORMELO_CORE_TEST_DATA) + "/golden-settings.json";

// Comparing bytes and not parsed values also catches changes in member order, indentation, number
// format and escaping.
TEST(StateCodecTest, WritesTheGoldenBytes) {
    const auto bytes = encodeState(fixtures::sampleState());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes.value(), readFile(goldenPath));
}

TEST(StateCodecTest, DecodesWhatItWrites) {
    // Decodes the golden file and not fresh encoder output, so an encoder and a decoder that are
    // wrong in the same way cannot agree with each other.
    const auto decoded = decodeState(readFile(goldenPath));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value(), fixtures::sampleState());
}

TEST(StateCodecTest, AcceptsLowerCaseIdentifiersIntegralNumbersAndNullOptionals) {
    auto json = Json::parse(readFile(goldenPath));
    // This is the fixtures' work identifier in lower case. The expected state keeps it as it was,
    // so both spellings have to parse to the same value.
    json["activeProjectID"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    json["settings"]["gap"] = 12;  // no fraction
    json["previousProjectID"] = nullptr;
    json["windows"][0]["launchDate"] = nullptr;
    json["windows"][0]["originalFrame"] = nullptr;
    json["extra"] = "ignored";
    // Replaces the whole object, so the sample's other changed settings go too:
    // projectSwipeThreshold must fall from 0.2 to 0.12 and projectSwipeEnabled from true to false.
    json["settings"] = {{"gap", 12}};  // every other setting takes its default
    const auto decoded = decodeState(json.dump());
    ASSERT_TRUE(decoded) << decoded.error();
    auto expected = fixtures::sampleState();
    expected.previousProjectID.reset();
    expected.windows[0].launchDate.reset();
    expected.windows[0].originalFrame.reset();
    expected.settings = AppSettings();
    expected.settings.gap = 12;
    EXPECT_EQ(decoded.value(), expected);
}

// The sample sets all three members to something other than their defaults, so a pass cannot come
// from values left in the file.
TEST(StateCodecTest, MissingOptionalTopLevelMembersTakeDefaults) {
    auto json = Json::parse(readFile(goldenPath));
    json.erase("activeProjectID");
    json.erase("previousProjectID");
    json.erase("managesUnassignedWindows");
    const auto decoded = decodeState(json.dump());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded.value().activeProjectID);
    EXPECT_FALSE(decoded.value().previousProjectID);
    EXPECT_FALSE(decoded.value().managesUnassignedWindows);
}

// The two processID limits are tested one step outside the signed 32-bit range, -2147483648 to
// 2147483647. A plain narrowing would turn 2147483648 into -2147483648 and accept it.
TEST(StateCodecTest, RejectsMalformedFiles) {
    const struct {
        const char* name;
        void (*spoil)(Json&);
        const char* problem;
    } cases[] = {
        {"wrong member type", [](Json& j) { j["settings"]["gap"] = "wide"; }, "settings.gap"},
        {"null in a required member", [](Json& j) { j["projects"][0]["name"] = nullptr; },
         "projects[0].name: is null"},
        {"bad identifier", [](Json& j) { j["projects"][1]["id"] = "7C9E6679-7425-40DE-944B"; },
         "projects[1].id: not a valid identifier"},
        {"bad identifier in a rule", [](Json& j) { j["appRules"]["org.example.editor"] = "work"; },
         "appRules"},
        {"unknown layout", [](Json& j) { j["projects"][0]["layout"] = "MainAndStack"; },
         "unknown layout \"MainAndStack\""},
        {"missing required member", [](Json& j) { j["windows"][1].erase("minimizedByManager"); },
         "windows[1].minimizedByManager: missing"},
        {"missing list", [](Json& j) { j.erase("windows"); }, "windows: missing"},
        {"processID above 32 bits", [](Json& j) { j["windows"][0]["processID"] = 2147483648LL; },
         "32-bit"},
        {"processID below 32 bits", [](Json& j) { j["windows"][0]["processID"] = -2147483649LL; },
         "32-bit"},
        {"processID with a fraction", [](Json& j) { j["windows"][0]["processID"] = 12.5; },
         "expected an integer"},
        {"version as text", [](Json& j) { j["version"] = "1"; }, "version"},
        {"rectangle of three numbers",
         [](Json& j) {
             j["windows"][0]["originalFrame"] = Json::array({1, 2, 3});
         },
         "originalFrame"},
        {"projects not a list", [](Json& j) { j["projects"] = Json::object(); }, "projects"},
        {"top level not an object", [](Json& j) { j = Json::array(); }, "expected an object"},
        {"null top level", [](Json& j) { j = nullptr; }, "expected an object"},
    };
    const auto golden = Json::parse(readFile(goldenPath));
    for (const auto& c : cases) {
        // Each case spoils its own copy, so the error can only come from that one change.
        Json json = golden;
        c.spoil(json);
        const auto decoded = decodeState(json.dump());
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_NE(decoded.error().find(c.problem), std::string::npos)
            << c.name << ": " << decoded.error();
    }
}

TEST(StateCodecTest, RejectsNumbersBeyondTheDoubleRange) {
    auto text = readFile(goldenPath);
    const std::string date = "787654321.125";
    // Edited as text because the JSON library refuses to parse 1e999 and would dump an infinite
    // value as null. The date is windowA's launchDate; if it left the golden file, replace would
    // throw and fail the test.
    text.replace(text.find(date), date.size(), "1e999");
    const auto decoded = decodeState(text);
    ASSERT_FALSE(decoded) << "infinity could never be written back";
    EXPECT_EQ(decoded.error(), "not valid JSON");
}

TEST(StateCodecTest, RejectsBytesThatAreNotJson) {
    for (std::string bytes :
         {std::string(""), std::string("{"), std::string("{\"version\": 1,}"),
          std::string("\"\xff\""), std::string("nul"), std::string(100000, '[')}) {
        const auto decoded = decodeState(bytes);
        ASSERT_FALSE(decoded) << bytes.substr(0, 20);
        EXPECT_EQ(decoded.error(), "not valid JSON");
    }
}

TEST(StateCodecTest, DeeplyNestedInputIsAnErrorNotACrash) {
    // The brackets balance, so this is valid JSON and the complaint is about the type, unlike the
    // unclosed run in the test above. A recursive walk 200000 levels deep could exhaust the stack.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    const auto decoded = decodeState(nested);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "settings file: expected an object");
    // Other required members are missing here as well, so only the failure is checked and not
    // which problem is reported first.
    const auto inWindows = decodeState("{\"windows\": " + nested + "}");
    EXPECT_FALSE(inWindows);
}

TEST(StateCodecTest, RefusesToWriteNumbersJsonCannotHold) {
    auto state = fixtures::sampleState();
    // JSON has no infinity or NaN, and the library would silently write null. The encoder has to
    // refuse instead, or the value would be lost without notice.
    state.windows[0].originalFrame->width = std::numeric_limits<double>::infinity();
    auto bytes = encodeState(state);
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().find("windows[0].originalFrame"), std::string::npos);

    state = fixtures::sampleState();
    state.windows[1].launchDate = Instant{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(encodeState(state));
}

TEST(StateCodecTest, WritesMalformedTextAsReplacementCharacters) {
    auto state = fixtures::sampleState();
    // The byte 0xFF never occurs in UTF-8. Decoding refuses it, but encoding replaces it with
    // U+FFFD, so one odd window title does not keep the whole state from being saved.
    state.windows[0].title = "bad \xff title";
    const auto bytes = encodeState(state);
    ASSERT_TRUE(bytes);
    const auto decoded = decodeState(bytes.value());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().windows[0].title, "bad \uFFFD title");
}

}  // namespace
}  // namespace vormelo
