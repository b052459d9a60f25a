#pragma once
// The bounds on what one transfer from outside may cost, and the words that
// name each one when it ends a transfer. The byte bounds are settings.
#include <cstdint>
#include <string>

// A bound on a body's bytes, counted as they arrive (after any decoding).
struct BodyLimit {
    uint64_t bytes = 0;   // 0: unbounded
    std::string what;     // "the answer", "the package"
    std::string setting;  // the setting that gives the bound

    // "<what> is larger than <N> MB (<setting>)"
    std::string Cause() const;
};

// A catalogue or game-path answer, and a catalogue picture: max_answer_mb.
BodyLimit AnswerLimit();
// A patch package: max_package_mb.
BodyLimit PackageLimit();

// A download that receives nothing for this long fails (a stalled server).
inline constexpr long kStallSeconds = 30;
// A download slower than kMinimumBytesPerSecond for this long fails (a trickle).
inline constexpr long kMinimumBytesPerSecond = 1024;
inline constexpr long kSlowWindowSeconds = 60;

// "the transfer was too slow (under 1 KiB/s for <windowSeconds> s)"
std::string TooSlowCause(long windowSeconds);
