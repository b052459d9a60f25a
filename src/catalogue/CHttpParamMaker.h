#pragma once
// Builds a form text: name=value pairs in the order added, joined by "&".
// Nothing is escaped: values are sent in the bytes the caller holds them in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CHttpParamMaker {
public:
    void AddParam(const std::string& name, const std::string& value);
    void AddParam(const std::string& name, int32_t value);
    // A text of any length is returned whole.
    std::string GetParamString() const;

private:
    std::vector<std::pair<std::string, std::string>> m_params;
};
