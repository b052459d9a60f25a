// Browsing: the game's ids, the tag sets and one page of the catalogue.
#include <cstdio>

#include "state/CAppData.h"
#include "cli/CliCommands.h"
#include "outcome/OutcomeWords.h"
#include "cli/CliExitCode.h"
#include "download/CDownloadModule.h"
#include "platform/RedactUrl.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"

namespace {

// Builds one line per tool, such as "  12  Foo  1.50 MB  score 4.0" for size 1.5 and score 4.
// Conflicting tools are given by id only, since they need not be on the page shown.
std::string FormatTool(const ToolInfo& tool) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.2f MB  score %.1f", tool.size, tool.score);
    std::string line = "  " + std::to_string(tool.toolInfoId) + "  " + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(tool.toolName)) + "  " + numbers;
    if (!tool.conflictToolInfoIds.empty()) {
        line += "  conflicts with";
        for (int32_t id : tool.conflictToolInfoIds) line += " " + std::to_string(id);
    }
    return line;
}

void PrintTags(CliConsole& console, const char* title, const std::set<TagInfo>& tags) {
    console.Out(title);
    if (tags.empty()) console.Out("  (none)");
    for (const TagInfo& tag : tags) console.Out("  " + std::to_string(tag.tagId) + "  " + CliConsole::EscapeForTerminal(CliConsole::FromWide(tag.tagName)));
}

// Redacted because this address ends up in error messages on the terminal.
std::string CatalogueAddress() { return platform::RedactUrl(platform::Settings::Get().catalogue_url); }

// How the last request ended: its transfer's outcome, or, when an answer came
// whole and still was not usable, that it could not be read.
Outcome LastOutcome(const CDownloadModule& engine) {
    // The client keeps only its latest transfer, so the cause has to be read before another
    // request is made.
    const CHttpClient& client = engine.m_client;
    if (!client.outcome.ok()) return client.outcome;
    return Outcome::Content(ContentCode::kUnreadable, CatalogueAddress(), client.responseCode);
}

// "<message>: <cause>", with the HTTP status of an answer that came, unless
// the cause is that status.
std::string WithCause(const Outcome& outcome, const std::string& message, int httpStatus = 0) {
    // An outcome of the HTTP domain already names the status in its words, so adding it would say
    // it twice. A status of 0 means there is none to show.
    std::string status;
    if (outcome.domain != OutcomeDomain::kHttp && httpStatus != 0)
        status = " (HTTP status " + std::to_string(httpStatus) + ")";
    return message + status + ": " + CliWords(outcome);
}

}  // namespace

// Call this straight after the request the message is about, since both the outcome and the status
// come from the client's last transfer.
std::string WithAnswerCause(const CDownloadModule& engine, const std::string& message) {
    return WithCause(LastOutcome(engine), message, engine.m_client.responseCode);
}

int NoAnswerExit(const CDownloadModule& engine, CliConsole& console) {
    const Outcome& outcome = engine.m_client.outcome;
    // kExitOk here means only that there is an answer to read, not that it is usable. Callers
    // follow with their own check of the content and use WithAnswerCause when it fails.
    if (engine.m_bAnswerFromCache || outcome.ok()) return kExitOk;
    const int code = ExitCodeOf(outcome);
    if (code == kExitServiceAnswer) return kExitOk;  // an answer came, and its reader says what it lacks
    // Three kinds of failure get their own opening words: an untrusted certificate, an address
    // that is not HTTPS, and everything else as unreachable. WithCause then adds the detail.
    const char* message = code == kExitCertificateUntrusted ? "the catalogue service cannot be trusted"
                          : code == kExitNotHttps          ? "the catalogue service cannot be asked"
                                                           : "the catalogue service cannot be reached";
    console.Error(WithCause(outcome, message));
    return code;
}



int ConnectCatalogue(CDownloadModule& engine, CliConsole& console) {
    const std::string& url = platform::Settings::Get().catalogue_url;
    // Tested before LoadGameInfo, so a missing setting is reported as such and not as a failed
    // transfer.
    if (url.empty()) {
        console.Error("no catalogue service is set: give catalogue_url in kzdnfbox.conf or KZDNFBOX_CATALOGUE_URL");
        return kExitServiceUnreachable;
    }
    engine.LoadGameInfo();
    // In cache-only mode the service is asked nothing, so the client's outcome holds no cause to
    // report. The miss must be caught here, before NoAnswerExit reads that outcome.
    if (engine.cacheUse() == CDownloadModule::CacheUse::kOnly && !engine.m_bAnswerFromCache) {
        console.Error("offline: the answer cache holds no answer of the catalogue service (run once online first)");
        return kExitServiceUnreachable;
    }
    if (int rc = NoAnswerExit(engine, console)) return rc;
    // An id of 0 after an answer arrived means the answer did not hold the game; it is a fault of
    // the content and gets kExitServiceAnswer.
    if (CAppData::GetInstance().m_nGameId == 0) {
        console.Error(WithAnswerCause(engine, "the catalogue service did not name the game"));
        return kExitServiceAnswer;
    }
    return kExitOk;
}

namespace {

int ShowTags(CDownloadModule& engine, CliConsole& console) {
    if (int rc = ConnectCatalogue(engine, console)) return rc;
    CAppData& app = CAppData::GetInstance();
    // The hero tag ids are set up before tags are loaded, here and in ShowPage; keep that order.
    app.InitHeroTagIds();
    engine.LoadTags("1");
    engine.LoadTags("2");
    // Only two empty sets count as a failure; a single empty one is printed as "(none)". The cause
    // given is that of the second LoadTags call, the last request made.
    if (app.m_setCategoryTags.empty() && app.m_setHeroTags.empty()) {
        if (int rc = NoAnswerExit(engine, console)) return rc;
        console.Error(WithAnswerCause(engine, "the catalogue service sent no tags"));
        return kExitServiceAnswer;
    }
    PrintTags(console, "category tags:", app.m_setCategoryTags);
    PrintTags(console, "hero class tags (their names are the tab captions):", app.m_setHeroTags);
    return kExitOk;
}

int ShowPage(CDownloadModule& engine, const CliOptions& options, CliConsole& console) {
    if (int rc = ConnectCatalogue(engine, console)) return rc;
    CAppData& app = CAppData::GetInstance();
    // Converted to the ANSI code page first, as ReportSearch and the tab request take it; the
    // search branch turns it back into UTF-8 for its request.
    std::string search = CAppData::Utf8ToAnsi(options.search);
    if (!options.tab.empty()) {
        // As a tab click: the caption picks a hero class tag (none: all tools), the
        // search text goes out in the ANSI code page.
        app.InitHeroTagIds();
        engine.LoadTags("2");
        std::string caption = CAppData::Utf8ToAnsi(options.tab);
        app.m_strTagFilter = app.GetTagIdByName(platform::AnsiToWide(caption));
        app.m_strSearchText = search;
        ReportTagSelect(caption);
        // An unknown caption leaves the filter empty, and an empty filter selects every tool. The
        // note tells the user why the page is wider than asked.
        if (app.m_strTagFilter.empty()) console.Note("no tag is named \"" + options.tab + "\": showing every tag");
    } else {
        // As a search click: reported when not empty, sent as UTF-8.
        app.m_strTagFilter = options.tagId;
        if (!search.empty()) ReportSearch(search);
        app.m_strSearchText = search.empty() ? std::string() : CAppData::AnsiToUtf8(search);
    }
    // Cleared before the query, so the heading cannot show a count left from an earlier one.
    app.m_nPageCount = 0;
    std::vector<ToolInfo> tools = engine.QueryToolPage(options.page, app.m_strTagFilter, app.m_strSearchText);
    // A nonzero m_nOldestCachedMs with m_bAnswerFromCache false means that an earlier request of
    // this run, such as the one for the game ids, was served from the cache but this page was not
    // found there. It is tested before NoAnswerExit so that the message speaks of the cache.
    if (!engine.m_bAnswerFromCache && engine.m_nOldestCachedMs != 0 &&
        (engine.cacheUse() == CDownloadModule::CacheUse::kOnly || IsServiceUnreachable(engine.m_client.outcome))) {
        // Offline, a page answered before is shown; one never asked has no answer.
        console.Error("offline: the answer cache holds no answer for this page");
        return kExitServiceUnreachable;
    }
    if (int rc = NoAnswerExit(engine, console)) return rc;
    // Separates an answer that could not be read from a valid page without tools, which is a
    // success and prints "(no tools)".
    if (!engine.m_bAnswerUsable) {
        console.Error(WithAnswerCause(engine, "the catalogue service sent no usable page"));
        return kExitServiceAnswer;
    }
    std::string heading = "page " + std::to_string(options.page) + " of " + std::to_string(app.m_nPageCount);
    if (!app.m_strTagFilter.empty()) heading += ", tag " + app.m_strTagFilter;
    // Quotes the text as the user typed it, in UTF-8; m_strSearchText may be in the ANSI code page
    // at this point. A full heading reads: page 2 of 7, tag 15, search "foo".
    if (!options.search.empty()) heading += ", search \"" + CliConsole::EscapeForTerminal(options.search) + "\"";
    console.Out(heading);
    if (tools.empty()) console.Out("  (no tools)");
    for (const ToolInfo& tool : tools) console.Out(FormatTool(tool));
    return kExitOk;
}

}  // namespace

int RunTags(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // The cache mode has to be set before the first request. ShowTags runs as an argument of
    // OfflineOutcome, so it has finished by the time OfflineOutcome reads from the engine whether
    // cached answers were used.
    UseAnswerCache(engine, options);
    return OfflineOutcome(engine, console, ShowTags(engine, console));
}

int RunPage(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // Same order as in RunTags: choose the cache, run the command, then let OfflineOutcome adjust
    // its code.
    UseAnswerCache(engine, options);
    return OfflineOutcome(engine, console, ShowPage(engine, options, console));
}
