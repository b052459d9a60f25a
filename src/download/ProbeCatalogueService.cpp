/*
 * Sends one blocking POST with an empty body to the catalogue address and judges the reply in two
 * steps: first the transfer itself, then whether the body parses as a catalogue answer. Addresses
 * that are not https are refused before any handle is made.
 */
#include "download/ProbeCatalogueService.h"

#include <curl/curl.h>

#include "catalogue/TransferFacts.h"
#include "download/CatalogueAnswer.h"
#include "platform/CurlHandle.h"
#include "platform/RedactUrl.h"

namespace {

constexpr char kPath[] = "/front/gameInfo/list";
// The game list is a few hundred bytes; a test needs no more than this of it.
constexpr size_t kMaxProbeBytes = size_t{1} << 20;

// Returning fewer bytes than were offered makes libcurl abort the transfer with a write error, so
// an oversized reply fails instead of being cut short.
size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t bytes = size * count;
    if (body->size() + bytes > kMaxProbeBytes) return 0;
    body->append(data, bytes);
    return bytes;
}

}  // namespace

Outcome ProbeCatalogueService(const std::string& catalogueUrl, const std::string& caFile) {
    if (!platform::IsHttpsUrl(catalogueUrl)) return Outcome::Address(AddressCode::kNotHttps, platform::RedactUrl(catalogueUrl));
    std::string url = catalogueUrl;
    while (url.size() > 8 && url.back() == '/') url.pop_back();
    url += kPath;

    platform::CurlHandle handle;
    if (!handle) return Outcome::Transfer(TransferCode::kOther, OriginOf(url), "no libcurl handle");
    CURL* curl = handle.get();
    TransferWatch watch(curl, url);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // With no POSTFIELDS, libcurl would take the body from its read callback, which reads stdin by
    // default.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Otherwise libcurl turns the POST into a GET on a 301, 302 or 303 redirect.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    TransferFacts facts = watch.Facts(rc);
    // The CA file being tried, not the one in force.
    facts.caFile = caFile;
    facts.expectsJson = true;
    const Outcome outcome = OutcomeOfTransfer(facts);
    if (!outcome.ok()) return outcome;
    if (!CatalogueAnswer(body)) return Outcome::Content(ContentCode::kUnreadable, facts.address, facts.httpStatus);
    return {};
}
