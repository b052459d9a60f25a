// Reads a whole-catalogue answer of many tools with the program's own readers
// (parse as UTF-8, convert the fields to the ANSI code page, read the records,
// store them in the tool maps) and compares it with cJSON parsing the same
// bytes and nothing else. Two readers: the window's (parsed on a thread of its
// own, then stored), and the whole operation the command line uses (which also
// returns the list). Prints the median of each and the ratio to the parse
// alone, under UTF-8 and CP936.
//
// Each measurement runs in a child process of its own: the program reads the
// whole catalogue once per run, and a heap cut up by earlier rounds' hundreds
// of thousands of blocks would time the allocator's state instead (up to
// three times as slow, depending on the order of the rounds).
//
//   catalogue_parse_bench [--tools N] [--rounds N]
#include <cjson/cJSON.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "platform/TextCodec.h"

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string CatalogueBody(int tools) {
    std::string body = R"({"code":200,"msg":"success","data":[)";
    for (int i = 0; i < tools; ++i) {
        const int id = 1000 + i;
        if (i) body += ",";
        body += R"({"toolInfoId":)" + std::to_string(id) + R"(,"toolTagId":46,"toolName":"鬼剑士补丁)" + std::to_string(id) +
                R"(","toolTitle":"誠意之作 謀定 淺色","toolUrl":"https://example.invalid/t/)" + std::to_string(id) +
                R"(","toolIconUrl":"/files/icons/tool_)" + std::to_string(id) + R"(.png","picUrl":"","score":87,"count":12345,"size":32768,"conflictToolInfoId":")" +
                std::to_string(id + 1) + "," + std::to_string(id + 2) + R"("})";
    }
    return body + "]}";
}

enum class Reader { kWindow, kWhole };

double ProgramRead(Reader reader, const CatalogueReply& reply, int tools) {
    CAppData& app = CAppData::GetInstance();
    CDownloadModule& engine = CDownloadModule::get_instance();
    auto start = Clock::now();
    if (reader == Reader::kWindow) {
        // Parsed on a thread of its own, as the window's catalogue worker does:
        // a new thread's allocations come from a heap of its own, which grows
        // differently from the main thread's.
        std::map<int32_t, ToolInfo> parsed;
        std::thread worker([&] { parsed = CDownloadModule::ParseAllTools(reply); });
        worker.join();
        engine.StoreAllTools(reply, parsed);
    } else {
        engine.ReadAllTools(reply);
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const bool complete = static_cast<int>(app.m_mapTileTools.size()) == tools && app.m_mapListTools.size() == app.m_mapTileTools.size();
    return complete ? ms : -1;
}

// `measure` in a fork of this process, its debugger lines dropped.
double InChild(const std::function<double()>& measure) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(1);
        const double ms = measure();
        const bool written = write(fds[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double ms = -1;
    if (pid < 0 || read(fds[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (ms < 0) {
        std::fprintf(stderr, "a measurement failed (or read too few tools)\n");
        std::exit(1);
    }
    return ms;
}

double ReferenceParse(const std::string& body) {
    auto start = Clock::now();
    cJSON* root = cJSON_Parse(body.c_str());
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cJSON_Delete(root);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int tools = 10000, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (value <= 0 || (flag != "--tools" && flag != "--rounds")) {
            std::fprintf(stderr, "usage: catalogue_parse_bench [--tools N] [--rounds N]\n");
            return 2;
        }
        (flag == "--tools" ? tools : rounds) = value;
    }
    CatalogueReply reply;
    reply.responseCode = 200;
    reply.body = CatalogueBody(tools);
    const std::string& body = reply.body;
    std::printf("whole-catalogue answer: %d tools, %zu bytes, %d rounds (medians)\n", tools, body.size(), rounds);
    for (const char* codePage : {"UTF-8", "CP936"}) {
        platform::SetAnsiCodePage(codePage);
        std::vector<double> window, whole, reference;
        for (int round = 0; round < rounds; ++round) {
            window.push_back(InChild([&] { return ProgramRead(Reader::kWindow, reply, tools); }));
            whole.push_back(InChild([&] { return ProgramRead(Reader::kWhole, reply, tools); }));
            reference.push_back(InChild([&] { return ReferenceParse(body); }));
        }
        const double parse = bench::Median(reference);
        std::printf("%-6s cJSON parse alone: %6.1f ms\n", codePage, parse);
        std::printf("%-6s read + convert + store, window (parse, then store): %6.1f ms   ratio %.2fx (target: well under 100 ms)\n",
                    codePage, bench::Median(window), bench::Median(window) / parse);
        std::printf("%-6s read + convert + store, whole operation with its list: %6.1f ms   ratio %.2fx\n", codePage,
                    bench::Median(whole), bench::Median(whole) / parse);
    }
    return 0;
}
