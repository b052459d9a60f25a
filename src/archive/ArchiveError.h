#pragma once
// Why a reader stopped: a code and the words that go with it.
#include <string>

enum class ArchiveErrorCode {
    kNone,
    kDamaged,            // not an archive of a known kind, or broken
    kUnsupportedMethod,  // message: the method's name
    kEncrypted,          // a password is needed
    kReadFailed,         // the file could not be read
};

struct ArchiveError {
    ArchiveErrorCode code = ArchiveErrorCode::kNone;
    std::string message;
};
