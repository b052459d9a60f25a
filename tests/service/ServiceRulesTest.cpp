// The small rules under the routes: form bodies, name matching, fault specs, the command line.
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "service/CommandLine.h"
#include "service/FaultPlan.h"
#include "service/FormBody.h"
#include "service/StandInService.h"
#include "service/StateFolder.h"
#include "service/ToolNameMatcher.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace servicetest {
namespace {

// Tests the parsing and matching rules by direct calls, with no HTTP request. Bad input shows in
// the return value: an empty optional from ParseDecimal, false from the fault and command-line
// parsers. The FaultPlan cases follow a fault through its life: Parse fills a path and a fault,
// Set stores them, For looks one up, Take looks one up and uses up a count, and Hold waits until
// the plan changes or is released. The last cases cover the loopback rule, with a Start that must
// be refused, and the files of the state folder.
TEST(FormBodyTest, SplitsAtAmpersandsAndTheFirstEqualsSign) {
    service::FormBody form("gameId=7&isPage=true&toolName=a=b&&flag&empty=&gameId=8");
    // Of a repeated name Get returns the first value, although both stay in pairs().
    EXPECT_EQ(form.Get("gameId"), "7");
    EXPECT_EQ(form.Get("toolName"), "a=b");
    EXPECT_EQ(form.Get("flag"), "");
    EXPECT_EQ(form.Get("empty"), "");
    // An absent name gives nullopt, which keeps it apart from a name sent with an empty value.
    EXPECT_EQ(form.Get("missing"), std::nullopt);
    // gameId, isPage, toolName, flag, empty and the second gameId make six; the gap between the
    // two ampersands adds none.
    EXPECT_EQ(form.pairs().size(), 6u);
    EXPECT_TRUE(service::FormBody("").pairs().empty());
}

TEST(FormBodyTest, DecodesAsAStandardFormDecoder) {
    // A broken escape stays as written: "%zz%4" comes back whole. Bytes above 0x7F pass through
    // unchecked, so a value need not be UTF-8; E9 AC BC and B9 ED are the same character in UTF-8
    // and in CP936.
    const struct {
        const char* body;
        const char* value;
    } rows[] = {
        {"q=a%26b", "a&b"},       {"q=a+b", "a b"},           {"q=%2B%25%3D", "+%="},
        {"q=100%", "100%"},       {"q=%zz%4", "%zz%4"},       {"q=%e9%ac%bc", "\xE9\xAC\xBC"},
        {"q=\xB9\xED", "\xB9\xED"}, {"q=a b", "a b"},
    };
    for (const auto& row : rows) EXPECT_EQ(service::FormBody(row.body).Get("q"), row.value) << row.body;
    // The split at "=" comes before decoding, so an encoded equals sign stays part of the name.
    EXPECT_EQ(service::FormBody("a%3Db=1").Get("a=b"), "1") << "names are decoded too";
}

TEST(FormBodyTest, DecimalsAreStrict) {
    // The whole text must be a number that fits an int. 2147483647 is the largest; one more gives
    // nullopt instead of wrapping to a negative value.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"0", 0},           {"-3", -3},        {"2147483647", 2147483647}, {"2147483648", std::nullopt},
                 {"", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt},    {"1x", std::nullopt},
                 {"99999999999999", std::nullopt}};
    for (const auto& row : cases) EXPECT_EQ(service::ParseDecimal(row.text), row.value) << row.text;
}

TEST(ToolNameMatcherTest, MatchesUtf8AndCp936Readings) {
    const std::string gbk = platform::EncodeText(platform::Utf8ToWide("鬼剑"), "CP936");
    // Two characters of two bytes each. In UTF-8 they would take six, so this confirms that the
    // text really was converted.
    ASSERT_EQ(gbk.size(), 4u);
    EXPECT_TRUE(service::ToolNameMatcher("鬼剑").Matches("鬼剑士·华丽时装"));
    EXPECT_TRUE(service::ToolNameMatcher(gbk).Matches("鬼剑士·华丽时装"));
    EXPECT_FALSE(service::ToolNameMatcher(gbk).Matches("神枪手·华丽时装"));
    // An empty search text matches every name.
    EXPECT_TRUE(service::ToolNameMatcher("").Matches("anything"));
    EXPECT_TRUE(service::ToolNameMatcher("Buff").Matches("Buff图标美化"));
    // FF FF is valid text in neither encoding. It must match nothing, not fall back to the empty
    // search that matches everything.
    EXPECT_FALSE(service::ToolNameMatcher("\xff\xff").Matches("鬼剑士"));
}

TEST(FaultPlanTest, ParsesSpecsAndPicksTheMostSpecificFault) {
    service::FaultPlan plan;
    std::string path;
    service::Fault fault;
    ASSERT_TRUE(service::FaultPlan::Parse("delay:250@/front/tag/list", path, fault));
    EXPECT_EQ(path, "/front/tag/list");
    EXPECT_EQ(fault.mode, service::FaultMode::Delay);
    EXPECT_EQ(fault.delayMs, 250);
    plan.Set(path, fault);
    ASSERT_TRUE(service::FaultPlan::Parse("cut@/files/*", path, fault));
    plan.Set(path, fault);
    ASSERT_TRUE(service::FaultPlan::Parse("cut@/files/packages/*", path, fault));
    // Stores another mode than the parsed one, so the two overlapping /files rules can be told
    // apart in the lookups below.
    plan.Set(path, {service::FaultMode::ServerError, 0});
    ASSERT_TRUE(service::FaultPlan::Parse("badjson", path, fault));
    EXPECT_EQ(path, "*");
    plan.Set(path, fault);

    // An exact path wins over a wildcard, the longer wildcard over the shorter, and "*" comes
    // last. A zip under /files/packages fits three rules and gets the longest.
    EXPECT_EQ(plan.For("/front/tag/list").mode, service::FaultMode::Delay);
    EXPECT_EQ(plan.For("/files/icons/a.png").mode, service::FaultMode::Cut);
    EXPECT_EQ(plan.For("/files/packages/a.zip").mode, service::FaultMode::ServerError);
    EXPECT_EQ(plan.For("/front/gameInfo/list").mode, service::FaultMode::BadJson);
    // A default fault has mode None, so setting one switches the rule for that path off.
    plan.Set("*", {});
    EXPECT_EQ(plan.For("/front/gameInfo/list").mode, service::FaultMode::None);
    plan.Clear();
    EXPECT_EQ(plan.For("/front/tag/list").mode, service::FaultMode::None);
}

TEST(FaultPlanTest, ALimitedFaultHitsOnlyItsFirstRequests) {
    service::FaultPlan plan;
    std::string path;
    service::Fault fault;
    ASSERT_TRUE(service::FaultPlan::Parse("cut:2@/files/packages/a.zip", path, fault));
    // After cut the number counts requests, while after delay it is milliseconds.
    EXPECT_EQ(fault.times, 2);
    plan.Set(path, fault);
    plan.Set("/files/*", {service::FaultMode::Slow, 50});
    EXPECT_EQ(plan.Take("/files/packages/a.zip").mode, service::FaultMode::Cut);
    EXPECT_EQ(plan.For("/files/packages/a.zip").mode, service::FaultMode::Cut) << "looking does not count";
    EXPECT_EQ(plan.Take("/files/packages/a.zip").mode, service::FaultMode::Cut);
    EXPECT_EQ(plan.Take("/files/packages/a.zip").mode, service::FaultMode::Slow) << "then the next rule applies";
    for (const char* bad : {"cut:0", "delay:x", "badjson:2", "cut:-1"})
        EXPECT_FALSE(service::FaultPlan::Parse(bad, path, fault)) << bad;
}

// Covers both ways out of a hold. Hold may wait up to 30 s, so finishing within 5 s means it was
// woken and did not run out.
TEST(FaultPlanTest, HeldRequestsWakeWhenThePlanChangesOrOnRelease) {
    for (bool release : {false, true}) {
        service::FaultPlan plan;
        plan.Set("*", {service::FaultMode::Silent, 0});
        const auto start = std::chrono::steady_clock::now();
        std::thread holder([&] { plan.Hold(std::chrono::seconds(30)); });
        // Lets the thread enter Hold first, so that the change arrives while it is already
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (release)
            plan.Release();
        else
            plan.Clear();
        holder.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << release;
    }
}

TEST(CommandLineTest, ReadsServeFlagsAndRefusesBadOnes) {
    service::CommandLine line;
    std::string error;
    ASSERT_TRUE(line.Parse({"serve", "--state", "/s", "--port", "0", "--gamepath-port", "-1", "--fault",
                            "silent@/front/tag/list", "--control"},
                           error))
        << error;
    EXPECT_EQ(line.command, service::CommandLine::Command::Serve);
    EXPECT_EQ(line.config.port, 0);
    EXPECT_EQ(line.config.gamePathPort, -1);
    EXPECT_TRUE(line.config.controlEndpoint);
    ASSERT_EQ(line.faults.size(), 1u);
    EXPECT_EQ(line.faults[0].first, "/front/tag/list");

    // The rows are a port above 65535, a flag without its value, an unknown flag, setup on its
    // own, an unknown command and a bad fault spec, which is refused while parsing and not later
    // at start.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"serve", "--port", "70000"}, {"serve", "--port"}, {"serve", "--what"}, {"setup"},
             {"launch"}, {"serve", "--fault", "sluggish"}}) {
        service::CommandLine other;
        EXPECT_FALSE(other.Parse(bad, error)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
    }
}

TEST(LoopbackTest, OnlyLoopbackAddressesAreServed) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
        EXPECT_TRUE(service::IsLoopbackAddress(address)) << address;
    for (const char* address : {"0.0.0.0", "192.168.1.2", "", "::", "example.com"})
        EXPECT_FALSE(service::IsLoopbackAddress(address)) << address;
    service::ServiceConfig config;
    config.bindAddress = "0.0.0.0";
    service::StandInService server(config);
    std::string error;
    // The rule is enforced in Start as well, so a config filled in without the command line cannot
    // get around it.
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

TEST(StateFolderTest, PreparesOnceWithAPrivateKeyAndKeepsWhatIsThere) {
    testsupport::TempDir dir;
    service::StateFolder state{dir / "state"};
    std::string error;
    ASSERT_TRUE(state.Prepare(0, error)) << error;
    const std::string key = service::ReadSigningKey(state.signingKeyFile());
    ASSERT_EQ(key.size(), 20u);
    for (char c : key) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << key;
    struct stat info{};
    ASSERT_EQ(stat(state.signingKeyFile().c_str(), &info), 0);
    // Only the owner may read or write the key. The mask drops the file type bits that st_mode
    // also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string ca = testsupport::ReadFile(state.caFile());
    EXPECT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(state.dataDir() / "catalogue.json"));

    ASSERT_TRUE(state.Prepare(0, error)) << error;
    // A second Prepare must not replace the key or the CA file: reports signed with the old key
    // would be refused, and clients that trust the old CA would fail verification.
    EXPECT_EQ(service::ReadSigningKey(state.signingKeyFile()), key);
    EXPECT_EQ(testsupport::ReadFile(state.caFile()), ca);
    // Fresh keys differ, so the equal key above was read from the kept file and is not a constant.
    EXPECT_NE(service::MakeSigningKey(), service::MakeSigningKey());
}

}  // namespace
}  // namespace servicetest
