#pragma once
// The share code: a patch set as one line of text that survives chat
// programs. Only URL-safe characters (A-Z a-z 0-9 - _ .), in three parts:
//
//   KZSET1.<body>.<check>
//
// "KZSET" names the format and the digits after it its version. <body> is the
// set (id, flags, version, name per patch, in order) packed and compressed
// with raw deflate, in unpadded base64url. <check> is the CRC-32 of everything
// before the last ".", as eight lowercase hex digits, so that a changed or lost
// character is caught before anything is unpacked.
//
// A code is data: nothing in it is ever opened, run or used as a path.
#include <string>
#include <string_view>

#include "selection/PatchSet.h"
#include "selection/SetReadError.h"

inline constexpr char kShareCodePrefix[] = "KZSET";
inline constexpr int kShareCodeFormat = 1;

// The code for `set` (which PatchSetProblem accepts).
std::string EncodeShareCode(const PatchSet& set);

// The <check> part for `head` (the code up to its last ".").
std::string ShareCodeChecksum(std::string_view head);

// A code of this format around `body` (bytes as they stand after deflating),
// sealed with a right checksum; PackedShareCode deflates `packed` first. The
// fuzzer and the tests seal bodies they make up with these, to reach the
// unpacking behind the check.
std::string SealedShareCode(std::string_view body);
std::string PackedShareCode(const std::string& packed);

// True when `text` (blanks and line breaks aside) starts as a share code does,
// whatever its version: the import takes such an argument as a code, never as
// a file name.
bool LooksLikeShareCode(std::string_view text);

// Reads a code; blanks and line breaks anywhere in it are ignored (chat
// programs wrap long lines). False, with `set` empty and the reason in
// `error`: longer than patchset::kMaxCodeChars or unpacking to more than a
// set may hold (TooLarge), not a code (NotASet), a newer format version,
// cut short (Truncated), a checksum that does not match (Damaged), or a body
// that does not unpack into a set PatchSetProblem accepts (Invalid).
bool DecodeShareCode(std::string_view text, PatchSet& set, SetReadError& error);
