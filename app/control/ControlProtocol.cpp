/*
 * Defines the messages between the command line and the running program: one compact JSON object
 * per line, in each direction. A request goes through encodeControlRequest on one side and
 * parseControlRequest on the other, and the answer comes back through encodeControlAnswer and
 * parseControlAnswer. Both directions carry the protocol version, and both parsers refuse a
 * different one. Parsing a request checks its form, its command and its argument count, so what
 * comes out fits the table in controlCommands().
 */
#include "app/control/ControlProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace vormelo {
namespace {

// An argument is a project's name, a layout's or a window id: short, and printable.
constexpr qsizetype longestArgument = 256;

// Other_Format covers invisible characters such as zero-width joiners and marks that change the
// writing direction, which a test for control characters alone would let through.
bool hasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// Keeps error messages short: a text of 45 units is cut to its first 40 and an ellipsis, one of
// exactly 40 is shown whole.
std::string quoted(const QString& text) {
    return "\"" + text.left(40).toStdString() + (text.size() > 40 ? "…" : "") + "\"";
}

}  // namespace

// Each row holds a name, the fewest and the most arguments. The list is built on the first call
// and lives until the program ends, so references into it stay valid. A new command needs a row
// here, a branch in runControlCommand and a line in usageText.
const std::vector<ControlCommandShape>& controlCommands() {
    static const std::vector<ControlCommandShape> commands = {
        {"switch", 1, 1},  {"next", 0, 0},    {"previous", 0, 0}, {"list", 0, 0},
        {"status", 0, 0},  {"arrange", 0, 0}, {"pause", 0, 0},    {"resume", 0, 0},
        {"restore", 0, 0}, {"show", 0, 0},    {"settings", 0, 0}, {"quit", 0, 0},
        {"assign", 1, 1},  {"layout", 1, 1},  {"focus", 1, 1},
    };
    return commands;
}

std::variant<ControlRequest, std::string> parseControlRequest(QByteArrayView line) {
    // Tested before parsing, so an overlong line costs no JSON work.
    if (line.size() > longestControlRequest)
        return std::string("The request is too long.");
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::string("The request is not a JSON object.");
    const auto object = document.object();
    const auto version = object.value(QStringLiteral("vormelo"));
    if (!version.isDouble())
        return std::string("The request names no protocol version.");
    // Compared as a double so that a fractional version is not rounded to a matching one.
    // QString::number then prints 2 as "2", where std::to_string would give "2.000000" for a
    // double.
    if (version.toDouble() != controlProtocolVersion) {
        return "The request speaks protocol version " +
               QString::number(version.toDouble()).toStdString() +
               "; this Vormelo speaks version " + std::to_string(controlProtocolVersion) + ".";
    }
    const auto command = object.value(QStringLiteral("command"));
    if (!command.isString())
        return std::string("The request names no command.");
    const auto name = command.toString();
    const auto& known = controlCommands();
    const auto shape = std::find_if(known.begin(), known.end(), [&](const auto& entry) {
        return name == QLatin1StringView(entry.name.data(), entry.name.size());
    });
    if (shape == known.end() || hasControlCharacters(name))
        return "There is no command " + quoted(name) + ".";

    ControlRequest request{name.toStdString(), {}};
    const auto arguments = object.value(QStringLiteral("arguments"));
    // A missing list is fine and counts as empty, because toArray() of an undefined value has no
    // elements. An explicit null is neither undefined nor an array and is refused.
    if (!arguments.isUndefined() && !arguments.isArray())
        return std::string("The arguments are not a list.");
    for (const auto& argument : arguments.toArray()) {
        if (!argument.isString())
            return std::string("An argument is not text.");
        const auto text = argument.toString();
        if (text.size() > longestArgument)
            return std::string("An argument is too long.");
        if (hasControlCharacters(text))
            return std::string("An argument holds control characters.");
        request.arguments.push_back(text.toStdString());
    }
    if (request.arguments.size() < shape->fewestArguments ||
        request.arguments.size() > shape->mostArguments) {
        // Naming only the upper bound is enough while both bounds are equal, as in each row of the
        // table: `focus` without an argument gives "takes 1 argument.", `list` with one gives
        // "takes 0 arguments."
        return "The command " + request.command + " takes " + std::to_string(shape->mostArguments) +
               (shape->mostArguments == 1 ? " argument." : " arguments.");
    }
    return request;
}

QByteArray encodeControlRequest(const ControlRequest& request) {
    QJsonArray arguments;
    for (const auto& argument : request.arguments)
        arguments.append(QString::fromStdString(argument));
    const QJsonObject object{{QStringLiteral("vormelo"), controlProtocolVersion},
                             {QStringLiteral("command"), QString::fromStdString(request.command)},
                             {QStringLiteral("arguments"), arguments}};
    // The line break marks the end of the message. JSON escapes line breaks inside strings and the
    // compact form adds none, so this is the only one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray encodeControlAnswer(const ControlAnswer& answer) {
    QJsonObject object{{QStringLiteral("vormelo"), controlProtocolVersion},
                       {QStringLiteral("ok"), answer.ok}};
    // The same field of ControlAnswer travels under "text" or "error" depending on ok, and
    // parseControlAnswer picks the key by the same rule.
    object.insert(answer.ok ? QStringLiteral("text") : QStringLiteral("error"),
                  QString::fromStdString(answer.text));
    if (!answer.data.isEmpty())
        object.insert(QStringLiteral("data"), answer.data);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

ControlAnswer parseControlAnswer(QByteArrayView line) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(line.toByteArray(), &error);
    // For a document that is not an object this gives an empty object, so it can be taken before
    // the checks below.
    const auto object = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        object.value(QStringLiteral("vormelo")).toDouble() != controlProtocolVersion ||
        !object.value(QStringLiteral("ok")).isBool()) {
        // An unreadable answer becomes an ordinary failed one, so the client needs no separate
        // path for it.
        return {false, "The running Vormelo gave an answer this command cannot read.", {}};
    }
    ControlAnswer answer;
    answer.ok = object.value(QStringLiteral("ok")).toBool();
    answer.text = object.value(answer.ok ? QStringLiteral("text") : QStringLiteral("error"))
                      .toString()
                      .toStdString();
    // encodeControlAnswer leaves out empty data; a missing key reads back as an empty object, so
    // nothing is lost.
    answer.data = object.value(QStringLiteral("data")).toObject();
    return answer;
}

}  // namespace vormelo
