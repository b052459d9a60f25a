#pragma once
// The one place where an outcome gets its words and its exit code, in three
// switches: the command line's (English, one line naming the cause and the
// address), the player's (Chinese, UTF-8, short), and kzdnfbox-cli's exit code.
// An outcome of kNone has no words (the empty text) and exit code 0.
#include <string>

#include "outcome/Outcome.h"

std::string CliWords(const Outcome& outcome);
std::string PlayerWords(const Outcome& outcome);
int ExitCodeOf(const Outcome& outcome);

// Whether the service was not reached at all, so that the answers kept from
// earlier may stand in (with the cause named): nothing listening, no such host,
// no answer in time, a proxy or a front in the way, a port that does not speak
// TLS, a network login page. A certificate that is not trusted, a ca_file that
// cannot be read, an address or redirect that is not https://, and any answer
// of the service itself are not: those are said as they are.
bool IsServiceUnreachable(const Outcome& outcome);

// "Bad Gateway" for 502; empty for a status it does not know.
std::string HttpReason(int status);
