#include "service/demo/DemoCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "service/demo/IconPainter.h"
#include "service/demo/ZipWriter.h"

namespace service {

namespace {

struct Names {
    int tagIndex;
    std::vector<std::string> tools;
};

// Theme tabs have their own tool names; hero tabs combine the class with a kind.
const std::vector<std::string> kThemeNames[] = {
    {"热门·高清界面", "热门·全职业技能简化", "热门·怪物血条显示", "热门·清爽登录界面"},
    {"绅士·女鬼剑时装", "绅士·夏日泳装外观", "绅士·猫耳头饰", "绅士·浪漫翅膀"},
    {"搞笑·熊猫头像", "搞笑·怪物变小鸡", "搞笑·大头娃娃", "搞笑·魔性音效"},
    {"界面·简约技能栏", "界面·透明小地图", "界面·大字体聊天框", "界面·暗色主题"},
};
// One kind per tool of a hero tab: the inner loop of MakeDemoModel counts to four, as do the rows
// of kThemeNames.
const char* const kHeroKinds[] = {"技能特效美化", "华丽时装", "武器光效", "简化特效"};

// Tools found only through a category tag; the last one gets the large package.
const char* const kExtraNames[] = {"表情包😀补丁", "史诗装备 光效 (合集)", "Buff图标美化",
                                   "伤害字体替换", "复古登录音乐", "高清界面重制包（大）"};

// Picked by id % 4, so the table needs at least four entries; tool 1001 gets index 1, tag 2.
const std::vector<TagRecord> kCategoryTags = {
    {1, "技能特效", 1}, {2, "装备外观", 1}, {3, "界面美化", 1}, {4, "音效替换", 1}};

// A SplitMix64 generator: the state moves by a fixed step and the result is a mix of it. Unsigned
// arithmetic wraps by definition, so one seed gives the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Spreads each 64-bit draw over eight bytes, lowest first. A size of 10 takes two draws and
    // drops six bytes of the second, so a stream filled in pieces depends on where it is cut,
    // unless each piece but the last is a multiple of 8.
    void Fill(char* out, size_t size) {
        for (size_t i = 0; i < size; i += 8) {
            std::uint64_t value = Next();
            for (size_t k = 0; k < 8 && i + k < size; ++k) out[i + k] = static_cast<char>(value >> (8 * k));
        }
    }

private:
    std::uint64_t m_state;
};

// Looks like the start of an NPK file, then filler that compresses somewhat.
std::string FakeNpk(int toolId, int index, size_t size) {
    // The text has 15 characters; the length 16 takes in its terminating zero byte as well.
    std::string bytes("NeoplePack_Bill", 16);
    // The factor 131 keeps the seeds of neighbouring tools apart as long as index stays below it;
    // the largest index used is 99.
    Random random(static_cast<std::uint64_t>(toolId) * 131 + static_cast<std::uint64_t>(index));
    while (bytes.size() < size) {
        std::uint64_t value = random.Next();
        // Each turn adds one letter from A to H, which packs well, and one byte of any value,
        // which does not.
        bytes += static_cast<char>('A' + value % 8);
        bytes += static_cast<char>(value >> 8);
    }
    // Cuts the extra byte that an odd size leaves, since the loop adds two at a time.
    bytes.resize(size);
    return bytes;
}

// Returns the raw comma-separated list for a tool, with the irregular forms a reader of the
// catalogue has to cope with. Tool 1041 names 1042 and 1043, but only 1042 names it back. Ids
// without a case, the generated ones included, conflict with nothing.
std::string ConflictsOf(int id) {
    switch (id) {
        case 1001: return "1002";             // one-directional
        case 1005: return "1006";             // mutual
        case 1006: return "1005";
        case 1009: return "1010,,1011,";      // empty items
        case 1013: return " 1014";            // a leading blank
        case 1020: return "1021,1022";
        case 1030: return "9999";             // an id the catalogue lacks
        case 1041: return "1042,1043";
        case 1042: return "1041";
        default: return "";
    }
}

// Fills a record from the id and the arguments alone; plugin.size and other fields not set here
// keep their defaults. The icon and package paths must match the file names GenerateDemoCatalogue
// writes.
ToolRecord MakeTool(int id, const std::string& name, int mainTag, std::vector<int> tagIds) {
    ToolRecord tool;
    tool.toolInfoId = id;
    tool.gameId = kDemoGameId;
    tool.toolTagId = mainTag;
    tool.tagIds = std::move(tagIds);
    tool.toolName = name;
    tool.toolUrl = "/pages/product.html";
    tool.toolIconUrl = "/files/icons/tool_" + std::to_string(id) + ".png";
    tool.picUrl = tool.toolIconUrl;
    tool.toolTitle = name + "：演示补丁，仅供测试";
    // The score and count only need to vary and repeat from run to run: tool 1001 gets 30 + 14 =
    // 44 and 100 + 6919 = 7019.
    tool.score = 30 + (id * 7) % 21;
    tool.count = 100 + (id * 7919) % 20000;
    tool.conflictToolInfoId = ConflictsOf(id);
    tool.plugin.downloadPath = "/files/packages/kz_" + std::to_string(id) + ".zip";
    tool.plugin.version = "1.0." + std::to_string(id);
    tool.plugin.forceUpdate = "0";
    // A few packages have Chinese names: they name folders and archives on the client.
    tool.plugin.name = id % 10 == 7 ? "补丁包_" + std::to_string(id) : "kz_" + std::to_string(id);
    tool.plugin.toolType = "1";
    tool.plugin.gameVersion = "2026.12";
    return tool;
}

// Packs one tool's archive. Only the result of Close is looked at, so it alone decides whether the
// package counts as written.
bool WritePackage(const std::filesystem::path& file, const ToolRecord& tool, const DemoOptions& options) {
    const int id = tool.toolInfoId;
    const bool chinese = id % 5 == 0;
    ZipWriter zip(file);
    zip.AddFolder("Replace_Tool/");
    zip.AddFile("Replace_Tool/KZReplaceTool.exe",
                "KZDNFBox demo package marker for tool " + std::to_string(id) + ". It is not a program.\n");
    zip.AddFolder("Replace_Tool/Replace_Files/");
    // One to three patch files: 1001 % 3 is 2, so tool 1001 gets three. Their sizes run from 2048
    // to 8191 bytes.
    const int npkCount = 1 + id % 3;
    for (int k = 1; k <= npkCount; ++k) {
        // A single file in the whole set has the lower-case extension, which exercises readers
        // that compare extensions by case.
        const char* extension = id == 1003 && k == 1 ? ".npk" : ".NPK";
        zip.AddFile("Replace_Tool/Replace_Files/!!!KZ_" + std::to_string(id) + "_" + std::to_string(k) + extension,
                    FakeNpk(id, k, 2048 + static_cast<size_t>((id * 37 + k * 1013) % 6144)));
    }
    if (chinese) {
        zip.AddFile("Replace_Tool/Replace_Files/!!!KZ_" + std::to_string(id) + "_特效.NPK", FakeNpk(id, 99, 3000),
                    true);
        zip.AddFile("说明.txt", tool.toolName + "\n把 Replace_Files 里的 NPK 文件放进 ImagePacks2。\n", true);
    }
    if (id == kLargeToolId && options.largePackageMb > 0) {
        Random random(20261215);
        // Megabytes to bytes: 3 becomes 3145728. The cast comes before the shift so that large
        // sizes are not computed in int.
        size_t left = static_cast<size_t>(options.largePackageMb) << 20;
        zip.AddStream("Replace_Tool/Replace_Files/!!!KZ_" + std::to_string(id) + "_large.NPK",
                      [&](char* out, size_t room) {
                          // Hands out at most what is left and returns 0 once nothing is, so the
                          // large file never has to be held in memory as a whole.
                          size_t n = std::min(room, left);
                          random.Fill(out, n);
                          left -= n;
                          return n;
                      },
                      false);
    }
    return zip.Close();
}

// Tools beyond the demo's own, up to `toolCount`: spread over the tab tags and
// the category tags, their files those of a demo tool (10,000 drawn icons and
// archives would only slow the set-up down).
void AddGeneratedTools(CatalogueModel& model, int toolCount, int firstId, bool ownIcons);

}  // namespace

// The order matters: MakeDemoModel treats the first four tags as themes with their own names and
// the rest as heroes.
const std::vector<TagRecord>& DemoTabTags() {
    static const std::vector<TagRecord> tags = {
        {42, "热门补丁", 2}, {43, "绅士最爱", 2}, {44, "搞笑补丁", 2}, {45, "界面补丁", 2},
        {46, "鬼剑士", 2},   {47, "神枪手", 2},   {48, "格斗家", 2},   {49, "魔法师", 2},
        {50, "圣职者", 2},   {51, "暗夜使者", 2}, {52, "守护者", 2},   {53, "魔枪士", 2},
        {54, "枪剑士", 2},   {55, "黑暗武士", 2}, {71, "缔造者", 2}};
    return tags;
}

CatalogueModel MakeDemoModel(int toolCount, bool ownIcons) {
    CatalogueModel model;
    model.games = {{kDemoGameId, "DNF_CN", "地下城与勇士", "11256"}, {2, "DNF_TW", "地下城與勇士（台服）", "11300"}};
    model.tags = DemoTabTags();
    model.tags.push_back({60, "外传补丁", 2});   // a theme tag the program does not admit
    model.tags.push_back({90, "旧版补丁", 3});   // a tag type the program drops
    model.tags.insert(model.tags.end(), kCategoryTags.begin(), kCategoryTags.end());
    model.gamePaths = {{"11256", "C:\\Program Files (x86)\\地下城与勇士\\DNF.exe"},
                       {"11300", "D:\\Games\\DNF_TW\\DNF.exe"}};

    int id = 1001;
    const auto& tabs = DemoTabTags();
    for (size_t t = 0; t < tabs.size(); ++t) {
        for (int k = 0; k < 4; ++k, ++id) {
            std::string name = t < 4 ? kThemeNames[t][static_cast<size_t>(k)] : tabs[t].tagName + "·" + kHeroKinds[k];
            std::vector<int> tagIds = {tabs[t].tagId, kCategoryTags[static_cast<size_t>(id % 4)].tagId};
            if (t >= 4 && id % 3 == 0) tagIds.push_back(42);  // popular hero patches also show under 热门补丁
            model.tools.push_back(MakeTool(id, name, tabs[t].tagId, std::move(tagIds)));
        }
    }
    for (const char* name : kExtraNames) {
        int category = kCategoryTags[static_cast<size_t>(id % 4)].tagId;
        model.tools.push_back(MakeTool(id, name, category, {category}));
        ++id;
    }
    AddGeneratedTools(model, toolCount, id, ownIcons);
    return model;
}

namespace {

void AddGeneratedTools(CatalogueModel& model, int toolCount, int firstId, bool ownIcons) {
    const size_t demoTools = model.tools.size();
    const auto& tabs = DemoTabTags();
    int id = firstId;
    for (size_t n = demoTools; n < static_cast<size_t>(std::max(toolCount, 0)); ++n, ++id) {
        const TagRecord& tab = tabs[n % tabs.size()];
        const int category = kCategoryTags[static_cast<size_t>(id % 4)].tagId;
        ToolRecord tool = MakeTool(id, tab.tagName + "·扩展补丁" + std::to_string(n + 1), tab.tagId, {tab.tagId, category});
        const ToolRecord& twin = model.tools[n % demoTools];
        if (!ownIcons) {
            tool.toolIconUrl = twin.toolIconUrl;
            tool.picUrl = twin.picUrl;
        }
        tool.plugin.downloadPath = twin.plugin.downloadPath;
        tool.plugin.name = twin.plugin.name;
        model.tools.push_back(std::move(tool));
    }
}

}  // namespace

bool GenerateDemoCatalogue(const std::filesystem::path& dir, const DemoOptions& options, std::string& error) {
    std::error_code ec;
    const std::filesystem::path icons = dir / "files" / "icons";
    const std::filesystem::path packages = dir / "files" / "packages";
    std::filesystem::create_directories(icons, ec);
    std::filesystem::create_directories(packages, ec);
    if (ec) {
        error = "cannot create " + packages.string() + ": " + ec.message();
        return false;
    }
    CatalogueModel model = MakeDemoModel(options.toolCount, options.ownIconSize > 0);
    const size_t demoTools = MakeDemoModel().tools.size();
    for (size_t i = demoTools; options.ownIconSize > 0 && i < model.tools.size(); ++i) {
        const ToolRecord& tool = model.tools[i];
        const double hue = static_cast<double>((tool.toolTagId * 47 + static_cast<int>(i)) % 360);
        if (!WritePng(icons / ("tool_" + std::to_string(tool.toolInfoId) + ".png"),
                      PaintToolIcon(options.ownIconSize, hue, static_cast<int>(i)))) {
            error = "cannot write the icon of tool " + std::to_string(tool.toolInfoId);
            return false;
        }
    }
    for (size_t i = 0; i < demoTools; ++i) {
        ToolRecord& tool = model.tools[i];
        const double hue = static_cast<double>((tool.toolTagId * 47) % 360);
        if (!WritePng(icons / ("tool_" + std::to_string(tool.toolInfoId) + ".png"),
                      PaintToolIcon(64, hue, static_cast<int>(i)))) {
            error = "cannot write the icon of tool " + std::to_string(tool.toolInfoId);
            return false;
        }
        const std::filesystem::path zip = packages / ("kz_" + std::to_string(tool.toolInfoId) + ".zip");
        if (!WritePackage(zip, tool, options)) {
            error = "cannot write " + zip.string();
            return false;
        }
        const auto bytes = std::filesystem::file_size(zip, ec);
        tool.size = ec ? 0 : std::round(static_cast<double>(bytes) / 1024.0 * 10.0) / 10.0;
    }
    for (size_t i = demoTools; i < model.tools.size(); ++i) model.tools[i].size = model.tools[i % demoTools].size;
    // Written last: its presence tells that the folder is complete.
    if (!SaveCatalogue(dir / "catalogue.json", model)) {
        error = "cannot write " + (dir / "catalogue.json").string();
        return false;
    }
    return true;
}

}  // namespace service
