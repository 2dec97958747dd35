/*
 * Turns each JSON line into the lines that answer it, either by passing a command to the bridge or
 * by playing the part of the user and the system on a scripted desktop. A `call` starts the host
 * first if need be; of the `sim` requests only some do, so monitors, the cursor and failures can
 * be set up before the program runs. Both kinds act on the one desktop, and its growing list of
 * broadcasts is where the event lines come from.
 */
#include "sim/simulator.hpp"

#include "bridge/commands.hpp"
#include "config/json_form.hpp"
#include "host/startup.hpp"

namespace nimbrel::sim {
namespace {

using config::Json;

std::string line_of(const Json& value)
{
    // Must stay on one line, since a reader takes each output line as a whole JSON value.
    return config::write_json(value, config::Layout::compact);
}

std::string ok_line(const Json& value)
{
    Json out = Json::object();
    out["ok"] = value;
    return line_of(out);
}

std::string err_line(const std::string& text)
{
    Json out = Json::object();
    out["err"] = text;
    return line_of(out);
}

}  // namespace

Result<void> Simulator::start()
{
    // The host's presence marks a program already started, so every request that needs it can call
    // this freely.
    if (m_host) return success();
    NIMBREL_TRY(loaded, host::load_startup_config(m_services));
    // The host is built from the state, so the state comes first; the members are declared in that
    // order too, so the host is destroyed before it.
    m_state = std::make_unique<state::AppState>(std::move(loaded.config), std::move(loaded.set_aside));
    m_host = std::make_unique<host::Host>(*m_state, m_desktop, m_services);
    return m_host->start(loaded.first_run);
}

std::vector<std::string> Simulator::handle_line(std::string_view line)
{
    const auto request = config::read_json(line);
    if (!request || !request->is_object()) return {err_line("each line must be one JSON object")};
    // Counted before anything runs, so events from starting the host are reported as well. With 5
    // broadcasts before and 7 after, numbers 5 and 6 are written.
    const std::size_t events_before = m_desktop.broadcasts.size();
    std::string answer;
    // A line with both keys is taken as a call; a `call` that is not a string falls through to
    // `sim`.
    if (const auto call = request->find("call"); call != request->end() && call->is_string()) {
        if (auto started = start(); !started) {
            answer = err_line("error while running Nimbrel: " + started.error());
        } else {
            const auto args = request->find("args");
            state::App app{*m_state, m_desktop, m_services};
            const auto reply =
                bridge::dispatch(app, call->get<std::string>(), args == request->end() ? Json::object() : *args);
            answer = reply ? ok_line(*reply) : err_line(reply.error());
        }
    } else if (const auto sim = request->find("sim"); sim != request->end() && sim->is_string()) {
        answer = handle_sim(*request);
    } else {
        answer = err_line("a line needs \"call\" or \"sim\"");
    }
    std::vector<std::string> lines;
    for (std::size_t i = events_before; i < m_desktop.broadcasts.size(); ++i) {
        const auto& sent = m_desktop.broadcasts[i];
        // The payload is JSON text already and goes in as it is; written as a string it would
        // arrive quoted. The event name does need quoting and escaping.
        lines.push_back("{\"event\":" + line_of(Json(sent.event)) + ",\"payload\":" + sent.payload_json + "}");
    }
    lines.push_back(std::move(answer));
    return lines;
}

std::string Simulator::handle_sim(const Json& request)
{
    // Relies on handle_line having found a string here.
    const std::string what = request["sim"].get<std::string>();
    // A missing or mistyped field throws and becomes an `err` line, but what was done before it
    // stays: `tray` without an `item` still leaves the host started.
    try {
        if (what == "monitors") {
            // The whole list is read before the desktop is touched, so one bad monitor leaves the
            // earlier arrangement in place.
            std::vector<platform::FakeDesktop::Monitor> monitors;
            for (const auto& m : request.at("monitors"))
                monitors.push_back({{m.at("left").get<std::int32_t>(), m.at("top").get<std::int32_t>(),
                                     m.at("width").get<std::uint32_t>(), m.at("height").get<std::uint32_t>()},
                                    m.value("scale", 1.0)});
            const auto primary = request.find("primary");
            const auto primary_index = primary == request.end() || primary->is_null()
                                           ? std::nullopt
                                           : std::optional<std::size_t>(primary->get<std::size_t>());
            // Once the program runs, it hears of the change as of a monitor plugged in or out.
            if (m_host)
                m_desktop.change_monitors(std::move(monitors), primary_index, *m_host);
            else
                m_desktop.set_monitors(std::move(monitors), primary_index);
        } else if (what == "cursor") {
            m_desktop.set_cursor({request.at("x").get<std::int32_t>(), request.at("y").get<std::int32_t>()});
        } else if (what == "fail") {
            m_desktop.fail(request.at("op").get<std::string>());
        } else if (what == "start") {
            if (auto started = start(); !started) return err_line("error while running Nimbrel: " + started.error());
        } else if (what == "wait") {
            m_desktop.run_tasks(std::chrono::milliseconds(request.at("ms").get<std::int64_t>()));
        } else if (what == "windows") {
            return ok_line(windows());
        } else if (what == "tray" || what == "second-start" || what == "close") {
            // These three act on a running program, and m_host is null until start() has succeeded
            // once.
            if (auto started = start(); !started) return err_line("error while running Nimbrel: " + started.error());
            if (what == "tray") m_host->on_tray_item(request.at("item").get<std::string>());
            if (what == "second-start") m_host->on_second_start();
            if (what == "close") m_desktop.user_close(request.at("label").get<std::string>());
        } else {
            return err_line("unknown sim request " + what);
        }
    } catch (const std::exception& problem) {
        return err_line("bad sim request: " + std::string(problem.what()));
    }
    // Requests with nothing to report answer `{"ok":null}`.
    return ok_line(nullptr);
}

Json Simulator::windows() const
{
    Json list = Json::array();
    for (const auto& label : m_desktop.window_labels()) {
        // The label comes from the desktop's own list, which is why neither this lookup nor the
        // scale's is checked.
        const auto& window = *m_desktop.window(label);
        Json entry = Json::object();
        entry["label"] = label;
        entry["x"] = window.position.x;
        entry["y"] = window.position.y;
        entry["width"] = window.size.width;
        entry["height"] = window.size.height;
        entry["scale"] = m_desktop.scale_factor(label).value();
        entry["visible"] = window.visible;
        entry["topmost"] = window.topmost;
        entry["focused"] = window.focused;
        entry["toolWindow"] = window.tool_window;
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace nimbrel::sim
