#pragma once

#include <span>

#include "bridge/arguments.hpp"
#include "state/app.hpp"

namespace nimbrel::bridge {

struct Command {
    const char* name;
    Result<config::Json> (*run)(state::App& app, const Arguments& args);
};

// Every command the pages may call; there is no other.
std::span<const Command> command_table();

struct Answer {
    bool ok = false;
    std::string text;  // the answer's compact JSON, or the error text
};

// Runs one call to completion: the command by its exact name, its arguments read in
// order, one answer. A rejected argument leaves everything as it was.
Answer dispatch(state::App& app, std::string_view name, std::string_view args_json);

}  // namespace nimbrel::bridge
