#pragma once
// The bytes of a whole install whose packages download side by side, as the
// download window shows them: which packages are in flight with their own
// percentage, and the set's bytes, speed and time left. The time left is an
// estimate until every package has told its size: the sizes known so far stand
// for those still to come.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "download/TransferRate.h"

class SetTransfer {
public:
    // A new set of `packages` packages (forgets the last one).
    void Start(size_t packages);
    // `now` bytes of `total` (0 while unknown) of package `id` at `atMs` of a steady clock.
    void Progress(int32_t id, int64_t now, int64_t total, int64_t atMs);
    // The package's download ended (either way): it leaves the flight, its bytes stay counted.
    void Finished(int32_t id);

    struct Flight {
        int32_t id = 0;
        int32_t percent = 0;  // -1 while its size is unknown
    };
    // In ascending id order.
    std::vector<Flight> InFlight() const;
    int64_t BytesNow() const;
    // The set's bytes as far as known, or estimated from the sizes known (0: none known).
    int64_t BytesExpected() const;
    // -1 while it cannot be told (no speed, or no size known yet).
    int64_t SecondsLeft() const;
    // "<now> / <expected> · <speed> · 剩余 <m:ss>", each part only when known.
    std::string Line() const;

private:
    struct Package {
        int64_t now = 0;
        int64_t total = 0;
        bool flying = true;
    };
    std::map<int32_t, Package> m_packages;
    size_t m_nExpected = 0;
    TransferRate m_rate;  // of the sum of every package's bytes
};
