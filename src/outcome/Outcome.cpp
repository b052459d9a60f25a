/*
 * Builds the outcome values: the named makers pass through one helper, which sets all fields but
 * the proxy's address. Each maker decides what the shared `text` field means for its domain, and
 * the wording functions rely on that choice.
 */
#include "outcome/Outcome.h"

namespace {

Outcome Make(OutcomeDomain domain, int code, std::string detail, std::string text = {}, int status = 0) {
    Outcome o;
    o.domain = domain;
    o.code = code;
    o.detail = std::move(detail);
    o.text = std::move(text);
    o.status = status;
    return o;
}

}  // namespace

Outcome Outcome::Transfer(TransferCode code, std::string detail, std::string text) {
    return Make(OutcomeDomain::kTransfer, static_cast<int>(code), std::move(detail), std::move(text));
}

Outcome Outcome::Http(int status, std::string detail) {
    // The status is kept twice, as the domain's code and as the status: a 404 gives code 404 and
    // status 404.
    return Make(OutcomeDomain::kHttp, status, std::move(detail), {}, status);
}

Outcome Outcome::Proxy(ProxyCode code, std::string proxy, std::string detail, int status, std::string text) {
    Outcome o = Make(OutcomeDomain::kProxy, static_cast<int>(code), std::move(detail), std::move(text), status);
    o.proxy = std::move(proxy);
    return o;
}

Outcome Outcome::Tls(TlsCode code, std::string detail, std::string text) {
    return Make(OutcomeDomain::kTls, static_cast<int>(code), std::move(detail), std::move(text));
}

Outcome Outcome::Address(AddressCode code, std::string detail, std::string target) {
    // The redirect's target travels in `text`, while `detail` keeps the address that was asked.
    return Make(OutcomeDomain::kAddress, static_cast<int>(code), std::move(detail), std::move(target));
}

Outcome Outcome::Content(ContentCode code, std::string detail, int status) {
    return Make(OutcomeDomain::kContent, static_cast<int>(code), std::move(detail), {}, status);
}

Outcome Outcome::Limit(LimitCode code, std::string cause) {
    // A bound has no address to name, so `detail` stays empty and the cause goes into `text`.
    return Make(OutcomeDomain::kLimit, static_cast<int>(code), {}, std::move(cause));
}

Outcome Outcome::Write(WriteCode code, std::string text) {
    return Make(OutcomeDomain::kWrite, static_cast<int>(code), {}, std::move(text));
}
