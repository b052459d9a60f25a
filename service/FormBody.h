#pragma once
// A form body decoded as a standard form decoder does: pairs joined by "&", name
// and value split at the first "=", then "+" read as a blank and "%XX" as the
// byte XX. Other bytes pass unchanged, so the program's raw UTF-8 or CP936
// values arrive as sent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

class FormBody {
public:
    explicit FormBody(std::string_view body);

    // The value of the first pair called `name`; nullopt when absent.
    std::optional<std::string> Get(std::string_view name) const;
    // The value read as a decimal integer (optional sign, digits only, within int range).
    // nullopt when absent; `valid` is false when present but not such a number.
    std::optional<int> GetInt(std::string_view name, bool& valid) const;
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return m_pairs; }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

// "+" as a blank, "%XX" as one byte; a "%" without two hex digits stays.
std::string DecodeFormText(std::string_view text);

// Strict decimal integer within int range: optional "-", 1 to 10 digits.
std::optional<int> ParseDecimal(std::string_view text);

}  // namespace service
