// What `vormelo`'s arguments ask for, and the request lines the program reads back.
#include "app/control/CommandLine.h"

#include <gtest/gtest.h>

#include <variant>

namespace vormelo {
namespace {

using Kind = CommandLineChoice::Kind;

// Each row is a command line and the kind of choice expected for it. The request and json columns
// count only for sendRequest rows, since the loop skips them for the other kinds.
TEST(CommandLineTest, ArgumentsChooseWhatHappens) {
    struct Case {
        std::vector<std::string> arguments;
        Kind kind;
        ControlRequest request;
        bool json = false;
    };
    // A printing flag wins even beside a command that lacks its argument: switch with --version
    // prints, while switch alone is a usage error. The --json flag may stand before or after list
    // or status, but is refused with quit or with no command.
    const Case cases[] = {
        {{}, Kind::startProgram, {}},
        {{"--help"}, Kind::printText, {}},
        {{"switch", "--version"}, Kind::printText, {}},
        {{"switch", "My project"}, Kind::sendRequest, {"switch", {"My project"}}},
        {{"list", "--json"}, Kind::sendRequest, {"list", {}}, true},
        {{"--json", "status"}, Kind::sendRequest, {"status", {}}, true},
        {{"next"}, Kind::sendRequest, {"next", {}}},
        {{"switch"}, Kind::usageError, {}},
        {{"switch", "a", "b"}, Kind::usageError, {}},
        {{"quit", "--json"}, Kind::usageError, {}},
        {{"--json"}, Kind::usageError, {}},
        {{"--frobnicate"}, Kind::usageError, {}},
        {{"reopen"}, Kind::usageError, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto choice = parseCommandLine(c.arguments);
        EXPECT_EQ(choice.kind, c.kind) << choice.text;
        if (c.kind == Kind::sendRequest) {
            EXPECT_EQ(choice.request, c.request);
            EXPECT_EQ(choice.json, c.json);
        }
    }
    EXPECT_EQ(parseCommandLine({"--version"}).text, "vormelo " + programVersion() + "\n");
}

// The encoder ends the line with a newline and the parser takes it without one, hence chopped(1).
// The quotes and the accented letter show that escaping and UTF-8 hold both ways.
TEST(CommandLineTest, ARequestSurvivesItsLine) {
    const ControlRequest request{"switch", {"Développement \"web\""}};
    const auto line = encodeControlRequest(request);
    ASSERT_TRUE(line.endsWith('\n'));
    const auto parsed = parseControlRequest(QByteArrayView(line).chopped(1));
    ASSERT_TRUE(std::holds_alternative<ControlRequest>(parsed));
    EXPECT_EQ(std::get<ControlRequest>(parsed), request);

    const ControlAnswer answer{false, "There is no project.", {}};
    EXPECT_EQ(parseControlAnswer(QByteArrayView(encodeControlAnswer(answer)).chopped(1)), answer);
    // Version 7 is not controlProtocolVersion, so the answer reads as failed although it says ok
    // is true.
    EXPECT_FALSE(parseControlAnswer("{\"vormelo\": 7, \"ok\": true}").ok);
}

}  // namespace
}  // namespace vormelo
