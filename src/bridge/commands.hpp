#pragma once

#include <functional>
#include <span>

#include "bridge/arguments.hpp"
#include "state/app.hpp"

namespace nimbrel::bridge {

// What a command that may run on any thread works with: the services and the icons
// answered so far, never the windows.
struct Anywhere {
    platform::Services& services;
    state::IconMemo& icons;
    // Claims the call's answer before the command acts (starts a program): false when
    // the page has been answered already (the call ran out of time), and then nothing
    // may be done.
    std::function<bool()> claim_answer = [] { return true; };
};

struct Command {
    const char* name;
    // Runs on the thread that owns the windows, with everything the host has.
    Result<config::Json> (*run)(state::App& app, const Arguments& args) = nullptr;
    // Or, for work on files and the shell that can stall (a slow disk, a hung network
    // mount), with what any thread may use, so that it may run on a thread of its own.
    Result<config::Json> (*run_anywhere)(const Anywhere& where, const Arguments& args) = nullptr;
};

// Every command the pages may call; there is no other.
std::span<const Command> command_table();
// The command of that exact name, or none.
const Command* find_command(std::string_view name);

// Runs one call to completion: the command by its exact name, its arguments read in
// order, one answer. A rejected argument leaves everything as it was.
Result<config::Json> dispatch(state::App& app, std::string_view name, const config::Json& args);
// The same for a command that runs anywhere, on the calling thread.
Result<config::Json> dispatch_anywhere(const Command& command, const Anywhere& where, const config::Json& args);

}  // namespace nimbrel::bridge
