#pragma once
// The command line of the window program kzdnfbox: its own options, read before
// any Qt object exists so that --help and --version need no display. Everything
// else is left to Qt (-platform, -display, ...).
#include <string>
#include <vector>

#include "cli/CliHelp.h"

struct AppOptions {
    bool help = false;
    bool version = false;
    bool verbose = false;
};

AppOptions ParseAppOptions(int argc, char** argv);

// The table of kzdnfbox's options; --help prints it.
const std::vector<CliOptionHelp>& AppOptionTable();
std::string AppUsageText();
