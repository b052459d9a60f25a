#pragma once
// The answers of the five catalogue paths, worked out from a form body. Kept
// apart from HTTP so that the rules can be read (and tested) in one place.
#include <string>
#include <string_view>

#include "service/CatalogueModel.h"

namespace service {

struct Answer {
    int status = 200;  // HTTP status
    std::string body;  // JSON
};

class CatalogueAnswers {
public:
    static constexpr int kMaxPageSize = 1000;

    // `origin` completes the package addresses ("https://localhost:9443").
    CatalogueAnswers(const CatalogueModel& model, std::string origin);

    // True for the five catalogue paths.
    static bool IsCataloguePath(std::string_view path);
    // The answer of `path` to `body`; 404 for another path, 400 for a bad field.
    Answer Respond(std::string_view path, std::string_view body) const;

private:
    Answer GameList() const;
    Answer TagList(std::string_view body) const;
    Answer ToolList(std::string_view body) const;
    Answer ToolListAll(std::string_view body) const;
    Answer StartGameData(std::string_view body) const;

    const CatalogueModel& m_model;
    std::string m_origin;
};

// {"code":<code>,"msg":<message>} with HTTP status `status`.
Answer ErrorAnswer(int status, const std::string& message);

}  // namespace service
