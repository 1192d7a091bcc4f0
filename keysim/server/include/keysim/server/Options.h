// The command line of lumo-keysim.
#pragma once

#include <keysim/server/ServerConfig.h>

#include <string>
#include <vector>

namespace keysim {

struct Options {
    ServerConfig config;
    bool help = false;
    bool version = false;  // --version: print the package's version and end
};

// Throws std::invalid_argument with a message naming the bad option.
// Reads the scenario and descriptor files the options name, and the state file
// when it exists (per-key options then override what it holds).
Options ParseOptions(const std::vector<std::string>& arguments);

std::string HelpText();

}  // namespace keysim
