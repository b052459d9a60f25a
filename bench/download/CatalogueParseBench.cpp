// Reads a whole-catalogue answer of many tools the way the program does (parse
// as UTF-8, convert the fields to the ANSI code page, read the records, store
// them in both tool maps) and compares it with cJSON parsing the same bytes and
// nothing else. Prints the median of each and their ratio, under UTF-8 and CP936.
//
//   catalogue_parse_bench [--tools N] [--rounds N]
#include <cjson/cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CAppData.h"
#include "catalogue/ToolInfo.h"
#include "download/CatalogueAnswer.h"
#include "platform/TextCodec.h"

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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ProgramRead(const std::string& body, int tools) {
    CAppData& app = CAppData::GetInstance();
    app.m_mapTileTools.clear();
    app.m_mapListTools.clear();
    auto start = Clock::now();
    CatalogueAnswer answer(body);
    CatalogueAnswer::ForEach(answer.data(), [&](const cJSON* item) {
        ToolInfo tool = ToolInfo::FromJson(item);
        app.m_mapListTools.emplace(tool.toolInfoId, tool);
        app.m_mapTileTools.emplace(tool.toolInfoId, std::move(tool));
    });
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (static_cast<int>(app.m_mapTileTools.size()) != tools) {
        std::fprintf(stderr, "read %zu tools of %d\n", app.m_mapTileTools.size(), tools);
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
    const std::string body = CatalogueBody(tools);
    std::printf("whole-catalogue answer: %d tools, %zu bytes, %d rounds (medians)\n", tools, body.size(), rounds);
    for (const char* codePage : {"UTF-8", "CP936"}) {
        platform::SetAnsiCodePage(codePage);
        std::vector<double> program, reference;
        for (int round = 0; round < rounds; ++round) {
            program.push_back(ProgramRead(body, tools));
            reference.push_back(ReferenceParse(body));
        }
        const double ours = Median(program), parse = Median(reference);
        std::printf("%-6s read + convert + store: %7.1f ms   cJSON parse alone: %6.1f ms   ratio %.2fx (target: well under 100 ms)\n",
                    codePage, ours, parse, ours / parse);
    }
    return 0;
}
