#pragma once
// Start-up step: finds the game folder and stores it in CAppData::m_strGameDir
// as a path of this machine.
//  - The setting "game_dir", when given, is the folder; nothing is searched.
//  - On an internet-cafe client the game-path service is asked (with m_strPkgId).
//  - Elsewhere the game's registry value is read and logged: in the prefix of
//    the setting "wineprefix" when it is given, else in every launcher's prefix
//    (LauncherPrefixes) until one names an existing folder; the prefix chosen is
//    logged. When none does, the default prefix ($WINEPREFIX, else ~/.wine)
//    answers as it is.
// The cafe and registry sources never stand in for each other. The Windows
// path either one gives is mapped through the Wine prefix's drives; a path that
// maps to nothing (no drive letter, or a drive the prefix lacks) leaves the game
// folder empty.
#include <string>

class CHttpClient;

// Whether the step asks the game-path service (a cafe client without "game_dir").
bool GameFolderNeedsQuery();

void ResolveGameFolder();
// With the client of the query (the program uses the engine's).
void ResolveGameFolder(CHttpClient& client);
// With the query already made elsewhere: `queriedFolder` is what QueryGamePath
// gave (used only when the step asks the service).
void ResolveGameFolderWith(const std::u16string& queriedFolder);
