#pragma once
// Why a share code or a set file could not be read, with the words for it in
// the command line and in the window (one place for both).
#include <string>

enum class SetReadFailure {
    None,
    NotASet,      // neither a share code nor a set file
    NewerFormat,  // made by a newer program: its format version is not known here
    Damaged,      // the checksum does not match: a character was changed or lost
    Truncated,    // the code or file ends before its end
    TooLarge,     // over the bounds of patchset:: (size, patches, name length)
    Invalid,      // well formed, but what it holds is not a sound set (see detail)
    Unreadable,   // the file is missing, not a regular file, or cannot be read
};

struct SetReadError {
    SetReadFailure failure = SetReadFailure::None;
    std::string detail;  // what exactly, in English (a record, a bound, a file)

    explicit operator bool() const { return failure != SetReadFailure::None; }
};

// "the share code's checksum does not match: ..." for the command line.
std::string SetReadErrorText(const SetReadError& error);
// "分享码已损坏（校验不符）" for the player, in Chinese (UTF-8).
std::string SetReadErrorWords(const SetReadError& error);
