#pragma once
// The one check before any step that changes the game's ImagePacks2 (deploy,
// remove, prefer, repair, update, rollback): the game must not run, and its
// folder must be known, for the ledger's records are trusted only for the
// current game's ImagePacks2.
#include <filesystem>
#include <string>

enum class GameRefusal { None, GameRunning, GameNotFound };

// GameRunning while "DNF.exe" runs, GameNotFound for an empty `gameDir`.
GameRefusal CheckGameForChange(const std::filesystem::path& gameDir);

// "the game is running (DNF.exe)", "the game folder was not found"; empty for None.
std::string GameRefusalText(GameRefusal refusal);
