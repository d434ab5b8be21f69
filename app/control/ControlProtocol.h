#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <string>
#include <variant>
#include <vector>

namespace vormelo {

// The command line speaks to the running program over its user-only local socket, one JSON
// object a line each way:
//
//   request  {"vormelo": 1, "command": "switch", "arguments": ["Development"]}
//   answer   {"vormelo": 1, "ok": true, "text": "Switched to Development.", "data": {...}}
//            {"vormelo": 1, "ok": false, "error": "There is no project named \"Dev\"."}
//
// Everything in a request comes from outside and is checked before anything is done with it.
inline constexpr int controlProtocolVersion = 1;
// The longest request line the program reads; a longer one is refused unread.
inline constexpr qsizetype longestControlRequest = 64 * 1024;

struct ControlRequest {
    std::string command;
    std::vector<std::string> arguments;
    bool operator==(const ControlRequest&) const = default;
};

struct ControlAnswer {
    bool ok = false;
    std::string text;  // for people: what was done, or the error
    QJsonObject data;  // for scripts (list, status)
    bool operator==(const ControlAnswer&) const = default;
};

// The commands the running program answers, each with how many arguments it takes at least and
// at most.
struct ControlCommandShape {
    std::string_view name;
    std::size_t fewestArguments = 0;
    std::size_t mostArguments = 0;
};
const std::vector<ControlCommandShape>& controlCommands();

// A request line (without its newline) read back, or the error to answer it with.
std::variant<ControlRequest, std::string> parseControlRequest(QByteArrayView line);
// The line for `request`, newline included.
QByteArray encodeControlRequest(const ControlRequest& request);

// The line for `answer`, newline included.
QByteArray encodeControlAnswer(const ControlAnswer& answer);
// An answer line read back; an answer that is not one of ours becomes an error answer.
ControlAnswer parseControlAnswer(QByteArrayView line);

}  // namespace vormelo
