#pragma once
// The game-path query of internet-cafe machines: a GET of
// <gamepath_url>/queryGamePath.htm?callback=JsonpCallBack&GameId=<id>, answered
// with JSONP whose object's "GamePath" names the game's launcher.
#include <string>

class CHttpClient;

// The game id sent when the caller has none.
inline constexpr char kDefaultGamePathGameId[] = "11256";

// The query's address for `gameId` (empty: the default id); the id is not escaped.
std::string GamePathQueryUrl(const std::string& gameId);

// The game folder of a JSONP answer: "GamePath" cut at its last "\" (a value
// without "\" is the folder as it is). Empty when the answer has no "{", does
// not parse, or lacks a string "GamePath" (the key's letter case is not matched).
std::u16string GameFolderFromAnswer(const std::string& answer);

// Asks the service through `client`. Empty on any transport failure; the HTTP
// status is not looked at.
std::u16string QueryGamePath(CHttpClient& client, const std::string& gameId);
