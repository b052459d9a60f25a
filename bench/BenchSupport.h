#pragma once
// Small pieces the benchmark programs share.
#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// The middle of the measured times (0 for none).
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// `text` as one single-quoted word for /bin/sh.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace bench
