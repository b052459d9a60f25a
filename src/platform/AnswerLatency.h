#pragma once
// How long a host takes to answer once a request is out: the least time seen
// from a request's last byte to its answer's first, over every transfer of
// the process. On a player's line that is about one round trip; the download
// lanes space their requests by it so that one lane's wait is another's
// transfer.
#include <curl/curl.h>

#include <chrono>
#include <string>

namespace platform {

// Takes the times of the transfer `handle` has just ended (a failed or
// bodiless one tells nothing and is passed over).
void NoteAnswerLatency(CURL* handle);

// The least answer time seen from `host` ("host:port", see UrlHost); zero
// when none has been seen.
std::chrono::microseconds AnswerLatency(const std::string& host);

}  // namespace platform
