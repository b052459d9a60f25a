/*
 * Turns the arguments into three flags and builds the usage text from a table of the same options.
 * Parsing only reads argv and passes over what it does not know. A new option needs both a branch
 * in the parser and a row in the table, since nothing ties the two together.
 */
#include "app/AppOptions.h"

#include <cstring>

AppOptions ParseAppOptions(int argc, char** argv) {
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) options.help = true;
        else if (std::strcmp(argv[i], "--version") == 0) options.version = true;
        else if (std::strcmp(argv[i], "--verbose") == 0) options.verbose = true;
    }
    return options;
}

const std::vector<CliOptionHelp>& AppOptionTable() {
    static const std::vector<CliOptionHelp> options = {
        {"--verbose", "", "also show the program's diagnostic lines on stderr (as KZDNFBOX_DEBUG=1 does)"},
        {"--help", "", "show this usage and end, without a display"},
        {"--version", "", "show the program's version and end, without a display"},
    };
    return options;
}

std::string AppUsageText() {
    std::string text = "usage: kzdnfbox [--verbose] [Qt options such as -platform NAME]\n"
                       "       kzdnfbox --help | --version\n"
                       "The KZDNFBox window: browse, apply and deploy DNF patches.\n\noptions:\n";
    for (const CliOptionHelp& option : AppOptionTable()) {
        std::string left = std::string("  ") + option.name;
        // Lines up the meanings at column 14: "  --help" has 8 characters and gets 6 spaces. A
        // longer name still gets one space.
        text += left + std::string(left.size() < 14 ? 14 - left.size() : 1, ' ') + option.meaning + "\n";
    }
    return text + "Settings and files: see kzdnfbox(1) and \"kzdnfbox-cli --help\".\n";
}
