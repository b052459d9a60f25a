/*
 * Pairs each configured byte limit with the words that name it, and words the cause when size or
 * speed ends a transfer.
 */
#include "catalogue/TransferLimits.h"

#include "platform/Settings.h"

std::string BodyLimit::Cause() const {
    // The shift rounds down to whole megabytes.
    return what + " is larger than " + std::to_string(bytes >> 20) + " MB (" + setting + ")";
}

BodyLimit AnswerLimit() { return {platform::Settings::Get().MaxAnswerBytes(), "the answer", "max_answer_mb"}; }

BodyLimit PackageLimit() { return {platform::Settings::Get().MaxPackageBytes(), "the package", "max_package_mb"}; }

std::string TooSlowCause(long windowSeconds) {
    return "the transfer was too slow (under 1 KiB/s for " + std::to_string(windowSeconds) + " s)";
}
