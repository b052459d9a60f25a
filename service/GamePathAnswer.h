#pragma once
// The game-path query: "/queryGamePath.htm?callback=<name>&GameId=<id>" answers
// <name>({"GamePath":"<launcher path>"}) for a known game id, an empty path otherwise.
#include <string>

#include "service/CatalogueAnswers.h"
#include "service/CatalogueModel.h"

namespace service {

// 400 when the callback is missing or is not a plain script name.
Answer GamePathAnswer(const CatalogueModel& model, const std::string* callback, const std::string& gameId);

}  // namespace service
