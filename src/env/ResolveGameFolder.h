#pragma once
// Start-up step: finds the game folder and stores it in CAppData::m_strGameDir
// as a path of this machine. On an internet-cafe client the game-path service
// is asked (with m_strPkgId); elsewhere the game's registry value is read and
// logged. The other source is never tried. The Windows path either one gives is
// mapped through the Wine prefix's drives; a path that maps to nothing (no
// drive letter, or a drive the prefix lacks) leaves the game folder empty.
// Whether the folder exists is not tested.
class CHttpClient;

void ResolveGameFolder();
// With the client of the query (the program uses the engine's).
void ResolveGameFolder(CHttpClient& client);
