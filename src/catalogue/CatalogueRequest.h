#pragma once
// One catalogue request ready to post, and what came back. They let the
// posting run on another thread than the building and the reading: the form
// is built and the answer read on the UI thread (they use CAppData), while the
// post itself may run anywhere with an HTTP client of its own.
#include <cstdint>
#include <string>

#include "outcome/Outcome.h"

struct CatalogueRequest {
    std::string path;  // "/front/..."
    std::string form;  // the joined form fields
};

struct CatalogueReply {
    int rc = 0;                // the transport's result (0 = an answer arrived)
    int32_t responseCode = 0;  // the HTTP status; logged, never tested
    std::string body;          // the answer as received
    CatalogueRequest request;  // what was asked: the answer cache's key
    int64_t cachedAtMs = 0;    // not 0: the body came from the answer cache, which received it then
    std::string service;       // the base address it was sent to: the answer cache keeps answers per service
    // How the post ended as a transfer (CHttpClient::outcome). A body from the
    // cache keeps the cause the service could not give its own for.
    Outcome outcome;
};
