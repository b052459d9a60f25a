#include "cache/AnswerFallBack.h"

#include "outcome/OutcomeWords.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"

bool AnswerFromCache(CAnswerCache& cache, CatalogueReply& reply) {
    std::optional<CachedAnswer> cached = cache.Find(reply.service, reply.request.path, reply.request.form);
    if (!cached) return false;
    reply.rc = 0;
    reply.responseCode = 0;
    reply.body = std::move(cached->body);
    reply.cachedAtMs = cached->arrivedMs;
    platform::OutputDebugStringUtf8("answer cache: " + reply.request.path + " answered with the answer of " +
                                 CAnswerCache::FormatTime(cached->arrivedMs) +
                                 (reply.outcome.ok() ? std::string() : " (" + CliWords(reply.outcome) + ")"));
    return true;
}

bool FallBackToCache(CAnswerCache& cache, CatalogueReply& reply) {
    return IsServiceUnreachable(reply.outcome) && AnswerFromCache(cache, reply);
}

void KeepInCache(CAnswerCache& cache, const CatalogueReply& reply) {
    // An answer read back from the cache is already there, with its own time.
    if (reply.cachedAtMs != 0 || reply.request.path.empty()) return;
    cache.Store(reply.service, reply.request.path, reply.request.form, reply.body);
}

std::optional<PluginInfo> KeptPackage(CAnswerCache& cache, int32_t toolInfoId) {
    return cache.FindPackage(CAnswerCache::ServiceKey(platform::Settings::Get().catalogue_url), toolInfoId);
}
