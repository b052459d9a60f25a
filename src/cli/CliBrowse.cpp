// Browsing: the game's ids, the tag sets and one page of the catalogue.
#include <cstdio>

#include "state/CAppData.h"
#include "cli/CliCommands.h"
#include "catalogue/ServiceFailure.h"
#include "cli/CliExitCode.h"
#include "download/CDownloadModule.h"
#include "platform/RedactUrl.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"

namespace {

std::string FormatTool(const ToolInfo& tool) {
    char numbers[96];
    // A size of 2.5 and a score of 4.7 give "2.50 MB  score 4.7". The buffer size passed to
    // snprintf cuts an overlong text instead of overflowing.
    std::snprintf(numbers, sizeof numbers, "%.2f MB  score %.1f", tool.size, tool.score);
    std::string line = "  " + std::to_string(tool.toolInfoId) + "  " + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(tool.toolName)) + "  " + numbers;
    if (!tool.conflictToolInfoIds.empty()) {
        line += "  conflicts with";
        // The ids come from a set, so they are listed in ascending order.
        for (int32_t id : tool.conflictToolInfoIds) line += " " + std::to_string(id);
    }
    return line;
}

// Tags are printed by ascending tagId, the order of the set, and an empty set is shown as "(none)"
// under its title.
void PrintTags(CliConsole& console, const char* title, const std::set<TagInfo>& tags) {
    console.Out(title);
    if (tags.empty()) console.Out("  (none)");
    for (const TagInfo& tag : tags) console.Out("  " + std::to_string(tag.tagId) + "  " + CliConsole::EscapeForTerminal(CliConsole::FromWide(tag.tagName)));
}

// Computed from the client's current state at each call, so it describes the latest transfer. Ask
// for it before sending another request.
ServiceFailure LastFailure(const CDownloadModule& engine) {
    const CHttpClient& client = engine.m_client;
    return ClassifyTransfer(client.lastCode, client.responseCode, client.limitCause);
}

std::string CatalogueAddress() { return platform::RedactUrl(platform::Settings::Get().catalogue_url); }

// "<message>: <cause>", the cause of the last transfer, when it had one.
std::string WithTransferCause(const CDownloadModule& engine, const std::string& message) {
    const ServiceFailure failure = LastFailure(engine);
    // Without a cause to describe, the message still names the address, in parentheses.
    if (failure.cause == ServiceFailureCause::kNone) return message + " (" + CatalogueAddress() + ")";
    return message + ": " + DescribeForCli(failure, CatalogueAddress());
}

// The exit code for a catalogue service that gave no answer: the untrusted
// certificate and the address that is not https:// have their own.
int UnreachableExit(const CDownloadModule& engine) {
    switch (LastFailure(engine).cause) {
        case ServiceFailureCause::kCertificateUntrusted:
            return kExitCertificateUntrusted;
        case ServiceFailureCause::kPlainHttpRefused:
            return kExitNotHttps;
        default:
            return kExitServiceUnreachable;
    }
}

}  // namespace

std::string WithAnswerCause(const CDownloadModule& engine, const std::string& message) {
    // A copy, because the cause may be replaced below before it is described.
    ServiceFailure failure = LastFailure(engine);
    if (failure.cause == ServiceFailureCause::kHttpStatus)
        return message + ": " + DescribeForCli(failure, CatalogueAddress());
    // An answer that came whole and still was not usable could not be read.
    if (failure.cause == ServiceFailureCause::kNone) failure.cause = ServiceFailureCause::kUnreadableAnswer;
    std::string status;
    // An unreadable answer with status 200 reads "<message> (HTTP status 200): <cause>". With no
    // status the parentheses are left out.
    if (failure.httpStatus != 0) status = " (HTTP status " + std::to_string(failure.httpStatus) + ")";
    return message + status + ": " + DescribeForCli(failure, CatalogueAddress());
}

// Checks run from the earliest obstacle to the latest: no address, nothing in the cache when only
// the cache may be used, no response, and a response without a game id. Each has its own message.
// Callers stop on a nonzero result, so kExitOk has to stay zero.
int ConnectCatalogue(CDownloadModule& engine, CliConsole& console) {
    const std::string& url = platform::Settings::Get().catalogue_url;
    if (url.empty()) {
        console.Error("no catalogue service is set: give catalogue_url in kzdnfbox.conf or KZDNFBOX_CATALOGUE_URL");
        return kExitServiceUnreachable;
    }
    engine.LoadGameInfo();
    // Tested before the response code, so that a run limited to the cache gets this message and
    // not a network cause.
    if (engine.cacheUse() == CDownloadModule::CacheUse::kOnly && !engine.m_bAnswerFromCache) {
        console.Error("offline: the answer cache holds no answer of the catalogue service (run once online first)");
        return kExitServiceUnreachable;
    }
    // A response code of 0 means that no HTTP answer came. An answer taken from the cache is
    // excluded, since it needs no response.
    if (engine.m_client.responseCode == 0 && !engine.m_bAnswerFromCache) {
        console.Error(WithTransferCause(engine, "the catalogue service cannot be reached"));
        return UnreachableExit(engine);
    }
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
    app.InitHeroTagIds();
    engine.LoadTags("1");
    engine.LoadTags("2");
    // One empty set is acceptable and is printed as "(none)"; only when both are empty is the
    // answer treated as a failure.
    if (app.m_setCategoryTags.empty() && app.m_setHeroTags.empty()) {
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
    // The ANSI form is used for the query and the reports, while options.search stays in UTF-8 for
    // the heading.
    std::string search = CAppData::Utf8ToAnsi(options.search);
    if (!options.tab.empty()) {
        // As a tab click: the caption picks a hero class tag (none: all tools), the
        // search text goes out in the ANSI code page.
        app.InitHeroTagIds();
        engine.LoadTags("2");
        std::string caption = CAppData::Utf8ToAnsi(options.tab);
        // The lookup needs the tags loaded just above. An unknown caption gives an empty filter,
        // which widens the page to every tag, and the note below tells the user so.
        app.m_strTagFilter = app.GetTagIdByName(platform::AnsiToWide(caption));
        app.m_strSearchText = search;
        ReportTagSelect(caption);
        if (app.m_strTagFilter.empty()) console.Note("no tag is named \"" + options.tab + "\": showing every tag");
    } else {
        // As a search click: reported when not empty, sent as UTF-8.
        app.m_strTagFilter = options.tagId;
        if (!search.empty()) ReportSearch(search);
        // The text has passed through the ANSI code page and back, so the search sent holds only
        // characters which that code page can express.
        app.m_strSearchText = search.empty() ? std::string() : CAppData::AnsiToUtf8(search);
    }
    // Cleared so that a page count from an earlier query cannot appear in the heading.
    app.m_nPageCount = 0;
    std::vector<ToolInfo> tools = engine.QueryToolPage(options.page, app.m_strTagFilter, app.m_strSearchText);
    if (engine.m_client.responseCode == 0 && !engine.m_bAnswerFromCache) {
        // Offline, a page answered before is shown; one never asked has no answer.
        if (engine.m_nOldestCachedMs != 0 || engine.cacheUse() == CDownloadModule::CacheUse::kOnly) {
            console.Error("offline: the answer cache holds no answer for this page");
            return kExitServiceUnreachable;
        }
        console.Error(WithTransferCause(engine, "the catalogue service cannot be reached"));
        return UnreachableExit(engine);
    }
    // An empty list cannot tell an unusable answer from a page without matches, so the flag
    // decides. A usable page with no tools goes on to print "(no tools)".
    if (!engine.m_bAnswerUsable) {
        console.Error(WithAnswerCause(engine, "the catalogue service sent no usable page"));
        return kExitServiceAnswer;
    }
    std::string heading = "page " + std::to_string(options.page) + " of " + std::to_string(app.m_nPageCount);
    if (!app.m_strTagFilter.empty()) heading += ", tag " + app.m_strTagFilter;
    // The user's own text is echoed here, so it is escaped like the names from the service.
    if (!options.search.empty()) heading += ", search \"" + CliConsole::EscapeForTerminal(options.search) + "\"";
    console.Out(heading);
    if (tools.empty()) console.Out("  (no tools)");
    for (const ToolInfo& tool : tools) console.Out(FormatTool(tool));
    return kExitOk;
}

}  // namespace

int RunTags(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // Comes before ShowTags, whose first step, ConnectCatalogue, already depends on the cache
    // mode.
    UseAnswerCache(engine, options);
    return OfflineOutcome(engine, console, ShowTags(engine, console));
}

int RunPage(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    UseAnswerCache(engine, options);
    // ShowPage's exit code is not returned directly: OfflineOutcome receives it and gives the
    // final one, as in the other commands.
    return OfflineOutcome(engine, console, ShowPage(engine, options, console));
}
