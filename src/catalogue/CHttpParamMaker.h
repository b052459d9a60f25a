#pragma once
// Builds a form text: name=value pairs in the order added, joined by "&".
// Only "&", "=", "+", "%" and control bytes are percent-encoded, so that a
// search text reaches the service as typed; every other byte is sent in the
// encoding the caller holds it in.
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
