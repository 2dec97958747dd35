/*
 * Turns a page's call by name into work on hubs, windows, settings, icons and launches, and the
 * outcome back into JSON. Each handler reads its named arguments first, then hands them to an
 * operation elsewhere, so little is decided here beyond mapping words to enum values. `commands`
 * ties each name to one of two handler kinds: `run` takes the whole app, `run_anywhere` takes just
 * the services and the icon memo, so that it can leave the windows' thread. `dispatch` finds the
 * entry and picks the kind. A new command needs both a handler and a table entry.
 */
#include "bridge/commands.hpp"

#include <algorithm>
#include <array>

#include "config/json_form.hpp"
#include "placement/orb_drag.hpp"
#include "placement/pie_window.hpp"
#include "placement/settings_window.hpp"
#include "hubs/hub_operations.hpp"
#include "hubs/hub_shortcuts.hpp"
#include "hubs/hub_transfer.hpp"
#include "shell/icons.hpp"
#include "shell/launching.hpp"
#include "shell/shortcuts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {
namespace {

using config::Json;

// Adapts an operation's result to a command's JSON answer.
Result<Json> answer(Result<void> done)
{
    if (!done) return std::move(done).take_error();
    // Success carries no value, so the page's promise gets null.
    return Json(nullptr);
}

// For results that carry a value: `T` needs a `config::to_json` that takes it. A `Result<void>`
// still goes to the overload above, because a plain function wins over an equally good template.
template <typename T>
Result<Json> answer(Result<T> value)
{
    if (!value) return std::move(value).take_error();
    return config::to_json(*value);
}

Result<Json> get_config(state::App& app, const Arguments&)
{
    return config::to_json(app.state.snapshot_config());
}

Result<Json> save_settings(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(dwell_ms, args.count("dwellMs"));
    NIMBREL_TRY(accent, args.text("accent"));
    return answer(hubs::save_settings(app, dwell_ms, std::move(accent)));
}

Result<Json> create_hub(state::App& app, const Arguments&)
{
    return answer(hubs::create_hub(app));
}

Result<Json> delete_hub(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    return answer(hubs::delete_hub(app, id));
}

Result<Json> rename_hub(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(name, args.text("name"));
    return answer(hubs::rename_hub(app, id, name));
}

Result<Json> set_hub_items(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(items, args.ring("items"));
    return answer(hubs::set_hub_items(app, id, std::move(items)));
}

Result<Json> set_hub_shortcut(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(shortcut, args.optional_text("shortcut"));
    // `wanted` only views the text that `shortcut` holds, so `shortcut` has to stay alive until
    // the call below has returned. When the page gave no text it stays empty, which reaches the
    // operation as no shortcut rather than as an empty string.
    std::optional<std::string_view> wanted;
    if (shortcut) wanted = *shortcut;
    return answer(hubs::set_hub_shortcut(app, id, wanted));
}

Result<Json> move_hub(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(x, args.fraction("x"));
    NIMBREL_TRY(y, args.fraction("y"));
    NIMBREL_TRY(monitor, args.monitor_index("monitor"));
    return answer(placement::move_hub(app, id, x, y, monitor));
}

// Passes `claim_answer` on to the launch, which has to ask it before starting anything: on false
// the page has already been told that the call failed, and a program starting after that would
// contradict the answer.
Result<Json> launch_path(const Anywhere& where, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    return answer(shell::launch_path(where.services, path, where.claim_answer));
}

Result<Json> open_pie(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(edit, args.flag("edit"));
    NIMBREL_TRY(opener, args.optional_text("openedBy"));
    // A page that doesn't say what opened the pie counts as a pointer.
    auto opened_by = state::OpenedBy::pointer;
    if (opener) {
        const auto known = state::opened_by_from_text(*opener);
        // An unknown word is refused instead of falling back to pointer, and before `open_pie`
        // runs, so no window has changed when the error goes out.
        if (!known)
            return error(
                ErrorKind::invalid_argument,
                "invalid args `openedBy` for command `open_pie`: expected pointer, touch, pen or keyboard, found \"" +
                    excerpt(*opener) + "\"");
        opened_by = *known;
    }
    return answer(placement::open_pie(app, id, edit ? placement::PieMode::edit : placement::PieMode::use, opened_by));
}

Result<Json> close_pie(state::App& app, const Arguments&)
{
    // Nothing is reported back from closing, so the page gets null whether or not a pie was open.
    placement::close_pie(app);
    return Json(nullptr);
}

Result<Json> open_settings(state::App& app, const Arguments&)
{
    return answer(placement::open_settings(app));
}

Result<Json> get_icon(const Anywhere& where, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    // The memo in `where.icons` belongs to the app and is shared by reference between calls,
    // whichever thread they run on.
    NIMBREL_TRY(url, shell::get_icon(where.services, where.icons, path));
    return Json(std::move(url));
}

Result<Json> shortcut_meta(const Anywhere& where, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    return answer(shell::shortcut_meta(where.services, path));
}

Result<Json> get_pie_session(state::App& app, const Arguments&)
{
    return placement::get_pie_session(app);
}

Result<Json> drag_orb(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    return answer(placement::drag_orb(app, id));
}

Result<Json> finish_orb_drag(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(id, args.text("id"));
    NIMBREL_TRY(from_pie, args.optional_flag("fromPie"));
    return answer(placement::finish_orb_drag(app, id, from_pie ? placement::DraggedFrom::pie : placement::DraggedFrom::orb));
}

Result<Json> open_config_folder(state::App& app, const Arguments&)
{
    return answer(shell::open_config_folder(app.services));
}

Result<Json> max_per_ring(state::App&, const Arguments&)
{
    return Json(config::max_per_ring);
}

Result<Json> restore_hub(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(hub, args.hub("hub"));
    NIMBREL_TRY(index, args.count("index"));
    return answer(hubs::restore_hub(app, std::move(hub), static_cast<std::size_t>(index)));
}

Result<Json> export_hubs(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    // The text from the page is UTF-8 and is converted to the system's own path form here; handing
    // the string over directly could name another file on Windows.
    NIMBREL_TRY(count, hubs::export_hubs(app, path_from_utf8(path)));
    Json done = Json::object();
    // Only the copy in the answer is repaired, so that it can be written as JSON; the export above
    // used the path as it was given.
    done["path"] = repaired_utf8(path);
    done["hubs"] = count;
    return done;
}

// What a hubs file holds, before the user chooses to add it or to put it in place.
Result<Json> read_hubs_file(state::App&, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    NIMBREL_TRY(file, hubs::read_hubs_file(path_from_utf8(path)));
    // Here `hubs` is a list of names in the file's order, while `export_hubs` puts a count under
    // the same key. The app parameter is left unnamed because nothing in the running state is read
    // or changed.
    Json names = Json::array();
    for (const auto& hub : file.hubs) names.push_back(hub.name);
    Json read = Json::object();
    read["path"] = repaired_utf8(path);
    read["hubs"] = std::move(names);
    return read;
}

Result<Json> import_hubs(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(path, args.text("path"));
    NIMBREL_TRY(mode_text, args.text("mode"));
    // Left unset until a branch below picks it; the last branch returns, so the import can't be
    // reached without a mode.
    hubs::ImportMode mode;
    if (mode_text == "add")
        mode = hubs::ImportMode::add;
    else if (mode_text == "replace")
        mode = hubs::ImportMode::replace;
    else
        return error(ErrorKind::invalid_argument,
                     "invalid args `mode` for command `import_hubs`: expected add or replace, found \"" +
                         excerpt(mode_text) + "\"");
    NIMBREL_TRY(imported, hubs::import_hubs(app, path_from_utf8(path), mode));
    Json done = Json::object();
    done["config"] = config::to_json(imported.config);
    done["hubs"] = imported.hubs;
    // An empty path means that no file was kept aside, and the page sees null rather than an empty
    // string.
    done["keptAside"] = imported.kept_aside.empty() ? Json(nullptr) : Json(repaired_utf8(utf8_of(imported.kept_aside)));
    return done;
}

// These words are what the page receives, and they don't follow the enumerators' names
// (`still_in_place` is sent as "inPlace"), so renaming an enumerator must not change them.
std::string_view standing_name(config::Standing standing)
{
    switch (standing) {
        case config::Standing::kept_aside:
            return "keptAside";
        case config::Standing::still_in_place:
            return "inPlace";
        case config::Standing::taken_away:
            return "takenAway";
    }
    // Reached only by a value that has no case above. With no `default` in the switch, compilers
    // can warn when an enumerator is added without a word of its own.
    return "keptAside";
}

// As with `standing_name`, the page depends on the words and not on the enumerators:
// `desktop_confirms` goes out as "portal" and `desktop_settings` as "command".
std::string_view route_name(platform::ShortcutRoute route)
{
    switch (route) {
        case platform::ShortcutRoute::grabbed_keys:
            return "grabbed";
        case platform::ShortcutRoute::desktop_confirms:
            return "portal";
        case platform::ShortcutRoute::desktop_settings:
            return "command";
        case platform::ShortcutRoute::still_asking:
            return "asking";
    }
    return "grabbed";
}

// What the settings page tells the user about this start and this desktop.
Result<Json> get_host_info(state::App& app, const Arguments&)
{
    Json info = Json::object();
#ifdef _WIN32
    info["platform"] = "windows";
#else
    info["platform"] = "linux";
#endif
    info["trayShown"] = app.desktop.tray_shown();
    info["shortcuts"] = route_name(app.desktop.shortcut_route());
    // Set to null first so that the key is present in every answer; the block below replaces it
    // with an object when a file was set aside.
    info["setAside"] = nullptr;
    if (const auto aside = app.state.set_aside()) {
        Json file = Json::object();
        file["reason"] = aside->reason;
        file["path"] = aside->kept_as.empty() ? Json(nullptr) : Json(aside->kept_as.string());
        file["standing"] = standing_name(aside->standing);
        info["setAside"] = std::move(file);
    }
    return info;
}

Result<Json> set_pie_shape(state::App& app, const Arguments& args)
{
    NIMBREL_TRY(drawn, args.shape_parts("discs", "rects"));
    return answer(placement::set_pie_shape(app, std::move(drawn)));
}

Result<Json> quit(state::App& app, const Arguments&)
{
    app.desktop.request_exit(0);
    return Json(nullptr);
}

// An entry fills exactly one handler. Those with `nullptr` in second place have no `run` and can
// be called only through `run_anywhere`. The array has static storage, so spans and pointers into
// it stay valid while the program runs.
constexpr std::array commands{
    Command{"get_config", get_config},
    Command{"save_settings", save_settings},
    Command{"create_hub", create_hub},
    Command{"delete_hub", delete_hub},
    Command{"rename_hub", rename_hub},
    Command{"set_hub_items", set_hub_items},
    Command{"set_hub_shortcut", set_hub_shortcut},
    Command{"move_hub", move_hub},
    Command{"launch_path", nullptr, launch_path},
    Command{"open_pie", open_pie},
    Command{"close_pie", close_pie},
    Command{"set_pie_shape", set_pie_shape},
    Command{"open_settings", open_settings},
    Command{"get_icon", nullptr, get_icon},
    Command{"shortcut_meta", nullptr, shortcut_meta},
    Command{"get_pie_session", get_pie_session},
    Command{"drag_orb", drag_orb},
    Command{"finish_orb_drag", finish_orb_drag},
    Command{"open_config_folder", open_config_folder},
    Command{"max_per_ring", max_per_ring},
    Command{"restore_hub", restore_hub},
    Command{"get_host_info", get_host_info},
    Command{"export_hubs", export_hubs},
    Command{"read_hubs_file", read_hubs_file},
    Command{"import_hubs", import_hubs},
    Command{"quit", quit},
};

}  // namespace

std::span<const Command> command_table()
{
    return commands;
}

// Compares whole names, case included, so "Quit" finds nothing while "quit" does. Were a name
// listed twice, the first entry would win.
const Command* find_command(std::string_view name)
{
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == name; });
    return command == commands.end() ? nullptr : &*command;
}

Result<Json> dispatch(state::App& app, std::string_view name, const Json& args)
{
    const Command* command = find_command(name);
    if (!command) return error(ErrorKind::not_found, "Command " + std::string(name) + " not found");
    // This test has to come before the last line: for "get_icon", say, `run` is null and calling
    // it would crash. Run this way the command blocks the caller until it is done, and the default
    // `claim_answer` always agrees, since no time limit applies.
    if (command->run_anywhere) return dispatch_anywhere(*command, {app.services, app.state.icon_memo()}, args);
    return command->run(app, Arguments(command->name, args));
}

// The caller must have checked that `run_anywhere` is set; it is called here without a test.
Result<Json> dispatch_anywhere(const Command& command, const Anywhere& where, const Json& args)
{
    return command.run_anywhere(where, Arguments(command.name, args));
}

}  // namespace nimbrel::bridge
