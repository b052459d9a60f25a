#pragma once
// The one fallback of the window and the command line: a catalogue request
// the service could not be reached for is answered with the answer the cache
// keeps for the same service and request. The reply's outcome stays as it
// came, so that whoever shows the kept answer can say why the service's own
// did not come.
#include "cache/CAnswerCache.h"
#include "catalogue/CatalogueRequest.h"

// Puts the kept answer in `reply` (rc 0, no HTTP status since nothing came
// now, cachedAtMs its arrival) with a debugger line; false, `reply` unchanged,
// when none is kept.
bool AnswerFromCache(CAnswerCache& cache, CatalogueReply& reply);
// AnswerFromCache, only when the reply's outcome says the service was not
// reached (IsServiceUnreachable): never for an untrusted certificate, a
// ca_file that cannot be read, an address that is not https://, or an answer.
bool FallBackToCache(CAnswerCache& cache, CatalogueReply& reply);
// Keeps a reply that came from the service (not one read back from the cache).
void KeepInCache(CAnswerCache& cache, const CatalogueReply& reply);
// The package record the catalogue service the settings name now gave last
// for the tool, if the cache holds one.
std::optional<PluginInfo> KeptPackage(CAnswerCache& cache, int32_t toolInfoId);
