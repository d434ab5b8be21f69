/*
 * Turns a PersistentState into JSON text and back. Encoding refuses non-finite numbers first, then
 * builds a JSON tree and prints it. Decoding parses without exceptions and passes one Decoder by
 * reference through all the decode functions; it carries the only shared state, the first problem
 * found. After a problem the functions go on with placeholder values, so they need few checks of
 * their own, but decodeState must look at the error before it hands out the state. Types,
 * identifiers and layout names are checked here; rules such as the range of a ratio are not.
 */
#include "core/StateCodec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace vormelo {

namespace {

using Json = nlohmann::json;  // objects are std::map: members come out sorted by key

// ---- encoding ----

Json encodeRect(const Rect& r) {
    // The library makes an object of a list of pairs only when each pair starts with a string.
    // These start with numbers, so the result stays an array of two arrays.
    return Json::array({{r.x, r.y}, {r.width, r.height}});
}

Json encodeProject(const Project& p) {
    return {{"id", p.id.string()},
            {"name", p.name},
            {"symbol", p.symbol},
            {"layout", std::string(rawValue(p.layout))},
            {"mainRatio", p.mainRatio}};
}

Json encodeSettings(const AppSettings& s) {
    // The keys must match those in decodeSettings. A missing key is no error there, so a misspelt
    // one would silently bring back the default at the next load.
    return {{"gap", s.gap},
            {"ridividazaEnabled", s.ridividazaEnabled},
            {"autoAssignNewWindows", s.autoAssignNewWindows},
            {"seamResizingEnabled", s.seamResizingEnabled},
            {"projectSwipeEnabled", s.projectSwipeEnabled},
            {"projectSwipeReversed", s.projectSwipeReversed},
            {"projectSwipeThreshold", s.projectSwipeThreshold}};
}

Json encodeWindow(const SavedWindow& w) {
    Json object = {{"id", w.id.string()},      {"bundleID", w.bundleID},
                   {"title", w.title},         {"document", w.document},
                   {"processID", w.processID}, {"minimizedByManager", w.minimizedByManager}};
    // Absent optionals leave no member at all; decodeWindow reads a missing member and a null one
    // alike as absent.
    if (w.launchDate)
        object["launchDate"] = w.launchDate->secondsSince2001;
    if (w.projectID)
        object["projectID"] = w.projectID->string();
    if (w.originalFrame)
        object["originalFrame"] = encodeRect(*w.originalFrame);
    return object;
}

// JSON has no form for NaN or infinity; the writer would put null there and make the file
// unreadable, so such a state is refused instead.
std::optional<std::string> firstNonFiniteNumber(const PersistentState& state) {
    // Covers each floating-point field that the encoders above write. A new one has to be added
    // here too, or a NaN in it would be saved as null. The result names the place in the decoder's
    // notation, such as projects[1].mainRatio.
    auto bad = [](double v) { return !std::isfinite(v); };
    for (std::size_t i = 0; i < state.projects.size(); ++i) {
        if (bad(state.projects[i].mainRatio)) {
            return "projects[" + std::to_string(i) + "].mainRatio";
        }
    }
    if (bad(state.settings.gap))
        return "settings.gap";
    if (bad(state.settings.projectSwipeThreshold))
        return "settings.projectSwipeThreshold";
    for (std::size_t i = 0; i < state.windows.size(); ++i) {
        const auto& w = state.windows[i];
        const std::string where = "windows[" + std::to_string(i) + "]";
        if (w.launchDate && bad(w.launchDate->secondsSince2001))
            return where + ".launchDate";
        if (const auto& f = w.originalFrame;
            f && (bad(f->x) || bad(f->y) || bad(f->width) || bad(f->height))) {
            return where + ".originalFrame";
        }
    }
    return std::nullopt;
}

// ---- decoding ----

// Reads members and records the first problem; later reads after a problem return defaults
// and are ignored.
class Decoder {
public:
    // Empty as long as everything read so far was good. Once set it is not replaced, so the
    // message names the earliest problem and not one that follows from it.
    std::optional<std::string> error;

    void fail(const std::string& path, const std::string& problem) {
        if (!error)
            error = path + ": " + problem;
    }

    // The member's value; nothing when it is missing or null. A missing required member is a
    // problem.
    const Json* member(const Json& object, const char* key, const std::string& path,
                       bool required) {
        auto it = object.find(key);
        // For an optional member null means absent. For a required one both cases fail, each with
        // its own wording.
        if (it == object.end() || it->is_null()) {
            if (required)
                fail(join(path, key), it == object.end() ? "missing" : "is null");
            return nullptr;
        }
        // Points into the parsed tree, so it is valid only while the root value lives.
        return &*it;
    }

    bool checkObject(const Json& value, const std::string& path) {
        if (value.is_object())
            return true;
        fail(path, "expected an object");
        return false;
    }

    std::string string(const Json& value, const std::string& path) {
        if (value.is_string())
            return value.get<std::string>();
        fail(path, "expected a string");
        return {};
    }

    bool boolean(const Json& value, const std::string& path) {
        if (value.is_boolean())
            return value.get<bool>();
        fail(path, "expected a boolean");
        return false;
    }

    double number(const Json& value, const std::string& path) {
        // Integers are accepted as well: a gap written as 10 reads as 10.0.
        if (value.is_number())
            return value.get<double>();  // the parser already refuses literals such as 1e999
        fail(path, "expected a number");
        return 0;
    }

    std::int32_t int32(const Json& value, const std::string& path) {
        constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
        constexpr auto highest = std::numeric_limits<std::int32_t>::max();
        // The parser stores non-negative integers as unsigned and negative ones as signed. The
        // unsigned test has to come first, since is_number_integer is true for both kinds, and
        // 18446744073709551615 read as a signed value would turn into -1 and pass the range test.
        if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            // 2147483647 is returned here; 2147483648 falls through to the range error at the end.
            if (v <= static_cast<std::uint64_t>(highest))
                return static_cast<std::int32_t>(v);
        } else if (value.is_number_integer()) {
            auto v = value.get<std::int64_t>();
            if (v >= lowest && v <= highest)
                return static_cast<std::int32_t>(v);
        } else {
            // Also taken for numbers written with a fraction, so 1.0 is refused although its value
            // is whole.
            fail(path, "expected an integer");
            return 0;
        }
        fail(path, "integer out of the 32-bit range");
        return 0;
    }

    Identifier identifier(const Json& value, const std::string& path) {
        auto text = string(value, path);
        // Tests the recorded error, not the text, so it also stops after an earlier, unrelated
        // problem. That does no harm, because the whole state is dropped then.
        if (error)
            return Identifier::fromBytes({});
        if (auto id = Identifier::parse(text))
            return *id;
        fail(path, "not a valid identifier");
        return Identifier::fromBytes({});
    }

    WindowLayout layout(const Json& value, const std::string& path) {
        auto text = string(value, path);
        // As in identifier: after a recorded problem the text may be a placeholder and is not
        // worth looking up.
        if (error)
            return WindowLayout::freeform;
        if (auto layout = windowLayoutFromRawValue(text))
            return *layout;
        fail(path, "unknown layout \"" + text + "\"");
        return WindowLayout::freeform;
    }

    Rect rect(const Json& value, const std::string& path) {
        // Reads one inner array, with its position in the path: a bad height in the third window
        // is reported at windows[2].originalFrame[1][1].
        auto pair = [&](const Json& v, const std::string& where) -> std::pair<double, double> {
            if (!v.is_array() || v.size() != 2) {
                fail(where, "expected an array of two numbers");
                return {0, 0};
            }
            // Braces evaluate from left to right, so if both numbers are bad the first is the one
            // reported.
            return {number(v[0], where + "[0]"), number(v[1], where + "[1]")};
        };
        if (!value.is_array() || value.size() != 2) {
            fail(path, "expected [[x, y], [width, height]]");
            return {};
        }
        auto [x, y] = pair(value[0], path + "[0]");
        auto [w, h] = pair(value[1], path + "[1]");
        return {x, y, w, h};
    }

    static std::string join(const std::string& path, const char* key) {
        // The root has an empty path; without this case its members would be reported with a
        // leading dot, as ".version".
        return path.empty() ? std::string(key) : path + "." + key;
    }
    static std::string index(const std::string& path, std::size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }
};

Project decodeProject(Decoder& d, const Json& object, const std::string& path) {
    // Placeholders only. All five members are required, so one that is not read leaves an error
    // behind and this project does not leave decodeState.
    Project p{Identifier::fromBytes({}), "", "", WindowLayout::freeform, 0};
    if (!d.checkObject(object, path))
        return p;
    if (auto* v = d.member(object, "id", path, true))
        p.id = d.identifier(*v, path + ".id");
    if (auto* v = d.member(object, "name", path, true))
        p.name = d.string(*v, path + ".name");
    if (auto* v = d.member(object, "symbol", path, true))
        p.symbol = d.string(*v, path + ".symbol");
    if (auto* v = d.member(object, "layout", path, true))
        p.layout = d.layout(*v, path + ".layout");
    if (auto* v = d.member(object, "mainRatio", path, true)) {
        p.mainRatio = d.number(*v, path + ".mainRatio");
    }
    return p;
}

AppSettings decodeSettings(Decoder& d, const Json& object, const std::string& path) {
    // Starts from the defaults of AppSettings. A missing or null member keeps its default, so a
    // file that lacks some settings still loads.
    AppSettings s;
    if (!d.checkObject(object, path))
        return s;
    auto flag = [&](const char* key, bool& field) {
        if (auto* v = d.member(object, key, path, false))
            field = d.boolean(*v, d.join(path, key));
    };
    auto number = [&](const char* key, double& field) {
        if (auto* v = d.member(object, key, path, false))
            field = d.number(*v, d.join(path, key));
    };
    number("gap", s.gap);
    flag("ridividazaEnabled", s.ridividazaEnabled);
    flag("autoAssignNewWindows", s.autoAssignNewWindows);
    flag("seamResizingEnabled", s.seamResizingEnabled);
    flag("projectSwipeEnabled", s.projectSwipeEnabled);
    flag("projectSwipeReversed", s.projectSwipeReversed);
    number("projectSwipeThreshold", s.projectSwipeThreshold);
    return s;
}

SavedWindow decodeWindow(Decoder& d, const Json& object, const std::string& path) {
    // The placeholders of the required members are dropped with the state if one of them cannot be
    // read; the optional members stay absent unless the file has them.
    SavedWindow w{Identifier::fromBytes({}), "", "", "", 0, {}, {}, false, {}};
    if (!d.checkObject(object, path))
        return w;
    auto at = [&](const char* key) { return d.join(path, key); };
    if (auto* v = d.member(object, "id", path, true))
        w.id = d.identifier(*v, at("id"));
    if (auto* v = d.member(object, "bundleID", path, true))
        w.bundleID = d.string(*v, at("bundleID"));
    if (auto* v = d.member(object, "title", path, true))
        w.title = d.string(*v, at("title"));
    if (auto* v = d.member(object, "document", path, true))
        w.document = d.string(*v, at("document"));
    if (auto* v = d.member(object, "processID", path, true)) {
        w.processID = d.int32(*v, at("processID"));
    }
    if (auto* v = d.member(object, "launchDate", path, false)) {
        // If this is not a number the date is set to 0 all the same, which is harmless because the
        // error is recorded.
        w.launchDate = Instant{d.number(*v, at("launchDate"))};
    }
    if (auto* v = d.member(object, "projectID", path, false)) {
        w.projectID = d.identifier(*v, at("projectID"));
    }
    if (auto* v = d.member(object, "minimizedByManager", path, true)) {
        w.minimizedByManager = d.boolean(*v, at("minimizedByManager"));
    }
    if (auto* v = d.member(object, "originalFrame", path, false)) {
        w.originalFrame = d.rect(*v, at("originalFrame"));
    }
    return w;
}

template <typename Element, typename DecodeOne>
std::vector<Element> decodeList(Decoder& d, const Json& value, const std::string& path,
                                DecodeOne decodeOne) {
    std::vector<Element> list;
    if (!value.is_array()) {
        d.fail(path, "expected an array");
        return list;
    }
    // Stops at the first problem, including one from an earlier member: nothing read after it
    // could change the message or be used.
    for (std::size_t i = 0; i < value.size() && !d.error; ++i) {
        list.push_back(decodeOne(d, value[i], Decoder::index(path, i)));
    }
    return list;
}

PersistentState decodeTopLevel(Decoder& d, const Json& root) {
    // The default constructor would be wrong here: a file without activeProjectID means
    // "Unassigned", but the active project of a first start would remain set.
    auto state = PersistentState::empty();
    // The root has no path of its own, so the message gets a readable name in its place.
    if (!d.checkObject(root, "settings file"))
        return state;
    if (auto* v = d.member(root, "version", "", true))
        state.version = d.int32(*v, "version");
    if (auto* v = d.member(root, "projects", "", true)) {
        state.projects = decodeList<Project>(d, *v, "projects", decodeProject);
    }
    if (auto* v = d.member(root, "activeProjectID", "", false)) {
        state.activeProjectID = d.identifier(*v, "activeProjectID");
    }
    if (auto* v = d.member(root, "previousProjectID", "", false)) {
        state.previousProjectID = d.identifier(*v, "previousProjectID");
    }
    if (auto* v = d.member(root, "managesUnassignedWindows", "", false)) {
        state.managesUnassignedWindows = d.boolean(*v, "managesUnassignedWindows");
    }
    if (auto* v = d.member(root, "appRules", "", true)) {
        if (d.checkObject(*v, "appRules")) {
            // The member names are data here, the bundle identifiers. The values do not go through
            // member(), so a null one is not taken as absent but fails as "expected a string".
            for (const auto& [bundleID, project] : v->items()) {
                if (d.error)
                    break;
                state.appRules.emplace(bundleID,
                                       d.identifier(project, "appRules[\"" + bundleID + "\"]"));
            }
        }
    }
    if (auto* v = d.member(root, "settings", "", true)) {
        state.settings = decodeSettings(d, *v, "settings");
    }
    if (auto* v = d.member(root, "windows", "", true)) {
        state.windows = decodeList<SavedWindow>(d, *v, "windows", decodeWindow);
    }
    return state;
}

}  // namespace

Result<std::string, std::string> encodeState(const PersistentState& state) {
    if (auto where = firstNonFiniteNumber(state)) {
        return Failure{"cannot write " + *where + ": the number is not finite"};
    }
    // Made an object explicitly: a default Json is null, and with no rules it would be written as
    // null, which the decoder refuses for a required member. The two arrays below are explicit for
    // the same reason.
    Json rules = Json::object();
    for (const auto& [bundleID, project] : state.appRules)
        rules[bundleID] = project.string();
    Json projects = Json::array();
    for (const auto& p : state.projects)
        projects.push_back(encodeProject(p));
    Json windows = Json::array();
    for (const auto& w : state.windows)
        windows.push_back(encodeWindow(w));

    Json root = {{"version", state.version},
                 {"projects", std::move(projects)},
                 {"managesUnassignedWindows", state.managesUnassignedWindows},
                 {"appRules", std::move(rules)},
                 {"settings", encodeSettings(state.settings)},
                 {"windows", std::move(windows)}};
    // With "Unassigned" selected there is no identifier, and the member is left out.
    if (state.activeProjectID)
        root["activeProjectID"] = state.activeProjectID->string();
    if (state.previousProjectID)
        root["previousProjectID"] = state.previousProjectID->string();
    // Titles come from other programs; a byte sequence that is not UTF-8 is written as U+FFFD
    // rather than making the whole file unwritable.
    return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

Result<PersistentState, std::string> decodeState(std::string_view bytes) {
    // With exceptions off, a syntax error gives a discarded value instead of a throw. Empty input
    // and text after the first JSON value end up there too.
    Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded())
        return Failure{std::string("not valid JSON")};
    Decoder decoder;
    auto state = decodeTopLevel(decoder, root);
    // The only place where the error is turned into a result; until this test the state may hold
    // placeholders.
    if (decoder.error)
        return Failure{*decoder.error};
    return state;
}

}  // namespace vormelo
