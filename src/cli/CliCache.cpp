// The answer cache on the command line: which one the engine uses, the offline
// outcome of a command, and the cache command.
#include <cstdio>

#include "cache/CAnswerCache.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "download/CDownloadModule.h"
#include "outcome/OutcomeWords.h"
#include "platform/Settings.h"

// Must run before a command's first request, and before its first report when --offline is given.
// With the cache off the engine gets a null cache together with kOff; the other two modes share
// the program's one cache.
void UseAnswerCache(CDownloadModule& engine, const CliOptions& options) {
    if (options.noCache) {
        engine.SetAnswerCache(nullptr, CDownloadModule::CacheUse::kOff);
        return;
    }
    engine.SetAnswerCache(&CAnswerCache::Program(),
                          options.offline ? CDownloadModule::CacheUse::kOnly : CDownloadModule::CacheUse::kFallBack);
    if (options.offline) {
        // Offline by request means no network at all: no usage report either.
        platform::Settings settings = platform::Settings::Get();
        // Settings are fetched as a copy, so the change takes effect only through Set below, and
        // then holds for the rest of the process.
        settings.reports = "false";
        platform::Settings::Set(settings);
    }
}

int OfflineOutcome(const CDownloadModule& engine, CliConsole& console, int code) {
    // Zero means that no cached answer was used, so the code passes unchanged and no line is
    // printed.
    if (engine.m_nOldestCachedMs == 0) return code;
    const std::string cause = engine.m_offlineCause.ok() ? std::string("--offline asks the service nothing")
                                                         : CliWords(engine.m_offlineCause);
    console.Note("offline: " + cause + "; showing answers from " + CAnswerCache::FormatTime(engine.m_nOldestCachedMs));
    // Only success is replaced: kExitOk becomes kExitOfflineCache, while a failure such as
    // kExitInstallFailed keeps its own code.
    return code == kExitOk ? kExitOfflineCache : code;
}

namespace {

std::string Megabytes(uint64_t bytes) {
    char text[32];
    // The cast comes before the division so that the fraction survives: 1572864 bytes divided by
    // 1048576 gives "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

std::string TimeOrNone(int64_t unixMs) { return unixMs == 0 ? "(none)" : CAnswerCache::FormatTime(unixMs); }

}  // namespace

int RunCache(const CliOptions& options, CliConsole& console) {
    CAnswerCache& cache = CAnswerCache::Program();
    const std::string place = CliConsole::EscapeForTerminal(cache.file().string());
    // Handled before the summary is asked for, so emptying can be tried even on a cache whose
    // summary cannot be read.
    if (options.clearCache) {
        if (!cache.Clear()) {
            console.Error("the answer cache " + place + " cannot be emptied (--verbose tells why)");
            return kExitCacheUnusable;
        }
        console.Out("answer cache emptied: " + place);
        return kExitOk;
    }
    std::optional<AnswerCacheSummary> summary = cache.Summary();
    // No value means the cache cannot be used. A usable cache without times to show still prints,
    // with "(none)" for oldest and newest.
    if (!summary) {
        console.Error("the answer cache " + place + " cannot be used (--verbose tells why)");
        return kExitCacheUnusable;
    }
    console.Out("place:    " + place);
    console.Out("size:     " + Megabytes(summary->fileBytes) + " (" + std::to_string(summary->fileBytes) + " bytes)");
    console.Out("answers:  " + std::to_string(summary->answers));
    console.Out("packages: " + std::to_string(summary->packages));
    console.Out("oldest:   " + TimeOrNone(summary->oldestMs));
    console.Out("newest:   " + TimeOrNone(summary->newestMs));
    return kExitOk;
}
