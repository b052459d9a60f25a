// "info": where the game was looked for.
#include "cli/CliCommands.h"
#include "env/GameSearchLines.h"

void PrintPrefixSearch(CliConsole& console) {
    for (const std::string& line : GameSearchLines()) console.Out(line);
}
