/*
 * Turns the arguments of `vormelo` into one CommandLineChoice, without printing or sending
 * anything itself. parseCommandLine first sorts the arguments into options and words, then checks
 * the first word and the count of the rest against controlCommands(), the table that
 * parseControlRequest uses too. An unknown command or a wrong count thus fails before a socket is
 * opened. Whether a project, layout or window exists is not checked here; that is left to the
 * running program.
 */
#include "app/control/CommandLine.h"

#include <algorithm>

namespace vormelo {
namespace {

// These texts have no line break at their end, unlike those of printText, which are complete as
// they stand.
CommandLineChoice usageError(std::string text) {
    return {CommandLineChoice::Kind::usageError, std::move(text), {}, false};
}

}  // namespace

std::string programVersion() {
    return VORMELO_VERSION;
}

// The command rows repeat controlCommands() by hand, and the exit statuses repeat the constants in
// the header, so a change there needs one here.
std::string usageText() {
    return R"(Usage: vormelo [COMMAND [ARGUMENT]] [--json]

Without a command, starts Vormelo, or shows the board of the one already running.
A command is carried out by the Vormelo running on this display:

  switch NAME|NUMBER|unassigned  show a project (its name, any case, or its number
                                 1-12 in the board's order) or the unassigned windows
  next, previous                 show the next or previous project (no wrap-around)
  list [--json]                  the projects with their layout and windows
  status [--json]                the active project, pause and window access
  arrange                        arrange the active project's windows again
  pause, resume                  stop or resume arranging
  restore                        give back every window Vormelo hid
  show                           show the board
  settings                       show the settings window
  quit                           quit, giving back every hidden window
  assign PROJECT                 put the active window into PROJECT
  layout LAYOUT                  set the active project's layout: mainAndStack,
                                 sideBySide, grid, focus or freeform
  focus WINDOW                   show WINDOW's project and focus it, as a click on
                                 its row does (an X window id: 12345678 or 0xbc614e)

Options:
  --help       print this text
  --version    print the version
  --json       print the answer of list or status as JSON

Exit status: 0 done, 1 the running Vormelo refused (for example an unknown
project), 2 bad usage, 3 no Vormelo is running on this display.
)";
}

CommandLineChoice parseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return {};
    std::vector<std::string> words;
    bool json = false;
    // Options count in any place: `--json list` and `list --json` mean the same. The first --help,
    // --version or unknown option ends the scan, so `--help --bad` prints the help while `--bad
    // --help` is an error.
    for (const auto& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return {CommandLineChoice::Kind::printText, usageText(), {}, false};
        if (argument == "--version")
            return {CommandLineChoice::Kind::printText,
                    "vormelo " + programVersion() + "\n",
                    {},
                    false};
        if (argument == "--json") {
            json = true;
        } else if (argument.starts_with("--")) {
            return usageError("Unknown option " + argument + ".");
        } else {
            words.push_back(argument);
        }
    }
    if (words.empty())
        return usageError("--json goes with the command list or status.");
    const auto& commands = controlCommands();
    const auto shape = std::find_if(commands.begin(), commands.end(),
                                    [&](const auto& entry) { return entry.name == words.front(); });
    if (shape == commands.end())
        return usageError("Unknown command " + words.front() + ".");
    CommandLineChoice choice{CommandLineChoice::Kind::sendRequest, {}, {words.front(), {}}, json};
    // words is not empty here, so begin() + 1 is at most the end. `switch Mail Archive` without
    // quotes gives two arguments and fails below as too many.
    choice.request.arguments.assign(words.begin() + 1, words.end());
    const auto count = choice.request.arguments.size();
    if (count < shape->fewestArguments)
        return usageError("The command " + words.front() + " needs an argument.");
    if (count > shape->mostArguments)
        return usageError("Too many arguments for " + words.front() + ".");
    if (json && words.front() != "list" && words.front() != "status")
        return usageError("--json goes with the command list or status.");
    return choice;
}

}  // namespace vormelo
