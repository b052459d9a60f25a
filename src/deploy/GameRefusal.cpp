/*
 * Refuses a change while the game runs or its folder is unknown, and words the refusal.
 */
#include "deploy/GameRefusal.h"

#include "env/IsProcessRunning.h"

GameRefusal CheckGameForChange(const std::filesystem::path& gameDir) {
    // Tested first, so a running game with an empty folder gives GameRunning.
    if (IsProcessRunning(u"DNF.exe")) return GameRefusal::GameRunning;
    if (gameDir.empty()) return GameRefusal::GameNotFound;
    return GameRefusal::None;
}

std::string GameRefusalText(GameRefusal refusal) {
    switch (refusal) {
        case GameRefusal::GameRunning: return "the game is running (DNF.exe)";
        case GameRefusal::GameNotFound: return "the game folder was not found";
        case GameRefusal::None: break;
    }
    return {};
}
