#include "catalogue/CHttpClient.h"

#include "catalogue/TransferFacts.h"
#include "catalogue/TransferLimits.h"
#include "platform/AnswerLatency.h"
#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"
#include "platform/RedactUrl.h"

namespace {

// Where an answer goes: appended to the caller's text until the limit.
struct AnswerSink {
    std::string* body = nullptr;
    uint64_t limit = 0;
    uint64_t received = 0;  // bytes of this answer
    bool tooLarge = false;
};

// Returning fewer bytes than were offered makes curl stop the transfer. With a limit of 100 and 90
// received, a block of 20 is refused and the 90 stay in the body; a limit of 0 means none.
size_t AppendToString(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<AnswerSink*>(target);
    const size_t bytes = size * count;
    // Refused whole, so that the body never holds more than the limit.
    if (sink->limit && sink->received + bytes > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += bytes;
    sink->body->append(data, bytes);
    return bytes;
}

}  // namespace

int CHttpClient::Post(const std::string& url, const std::string& params, std::string& body) {
    return Perform(url, &params, body);
}

int CHttpClient::Get(const std::string& url, std::string& body) { return Perform(url, nullptr, body); }

int CHttpClient::Perform(const std::string& url, const std::string* params, std::string& body) {
    responseCode = 0;
    limitCause.clear();
    outcome = {};
    if (!platform::IsHttpsUrl(url)) {
        platform::OutputDebugStringUtf8("refused, not an HTTPS address: " + platform::RedactUrl(url));
        outcome = Outcome::Address(AddressCode::kNotHttps, platform::RedactUrl(url));
        return CURLE_UNSUPPORTED_PROTOCOL;
    }
    platform::CurlHandle handle;
    if (!handle) {
        outcome = Outcome::Transfer(TransferCode::kOther, OriginOf(url), "no libcurl handle");
        return CURLE_FAILED_INIT;
    }
    CURL* curl = handle.get();
    TransferWatch watch(curl, url);
    const BodyLimit limit = AnswerLimit();
    AnswerSink sink{&body, limit.bytes, 0, false};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (params) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size is given so that a form of any length goes out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(params->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, params->c_str());
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    handle.ApplyTrustSettings();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    if (params) curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    // A Content-Length over the limit ends the request before the body is read.
    if (limit.bytes) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit.bytes));
    CURLcode rc = curl_easy_perform(curl);
    platform::NoteAnswerLatency(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    responseCode = static_cast<int32_t>(status);
    if (sink.tooLarge) rc = CURLE_FILESIZE_EXCEEDED;
    if (rc == CURLE_FILESIZE_EXCEEDED) {
        limitCause = limit.Cause();
        platform::OutputDebugStringUtf8(limitCause + ": " + platform::RedactUrl(url));
    }
    TransferFacts facts = watch.Facts(rc);
    facts.limitCause = limitCause;
    facts.expectsJson = true;
    outcome = OutcomeOfTransfer(facts);
    return rc;
}
