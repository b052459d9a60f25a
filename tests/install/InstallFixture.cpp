/*
 * Builds the world an installer test runs in and reads back what an install left on disk or
 * reported. One service lives for the whole suite, while the fake machine, the folder tree and the
 * event pump are made anew for each test. CAppData and the platform settings are shared by the
 * whole process, so SetUp resets them before it prepares folders and TearDown puts them back. The
 * service keeps adding to one list of reports, so SetUp notes its length last and InstallReports
 * reads only from there on.
 */
#include "install/InstallFixture.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "download/CPackageStore.h"
#include "env/LocalFolders.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"

namespace fs = std::filesystem;

namespace installtest {

void InstallTest::SetUpTestSuite() {
    s_service = new service::testing::RunningService;
    ASSERT_TRUE(s_service->Start()) << s_service->error();
}

void InstallTest::TearDownTestSuite() {
    delete s_service;
    s_service = nullptr;
}

void InstallTest::SetUp() {
    platform::Settings settings = s_service->Settings();
    settings.codepage = "UTF-8";
    platform::Settings::Set(settings);
    platform::SetAnsiCodePage("UTF-8");
    machine = std::make_unique<testsupport::FakeMachine>();
    CAppData::GetInstance().Reset();
    fs::create_directory(dir / "bin");
    PrepareLocalFolders(dir / "bin", dir / "data");
    pump = std::make_unique<EngineEventPump>();
    // Faults live in the shared service, so one set by an earlier test would otherwise hit this
    // test's downloads.
    s_service->ClearFaults();
    // An earlier test's reports still on their way are not this test's.
    CReportSender::GetInstance().Flush(std::chrono::seconds(30));
    m_reportBase = s_service->Reports().size();
}

void InstallTest::TearDown() {
    // The pump's callbacks refer to installers that were locals of the test body and are already
    // gone, so nothing may be pumped from here on.
    pump.reset();
    CAppData::GetInstance().Reset();
    machine.reset();
    platform::Settings::Set(platform::Settings::Defaults());
}

void InstallTest::SelectTools(const std::string& ids) {
    idle.LoadGameInfo();
    idle.QueryStartGameData(ids);
}

// Replaces an entry with the same id. The version stays at its default; a test that needs another
// sets it afterwards.
void InstallTest::PutPackage(int32_t id, const std::string& name, const std::string& url) {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    PluginInfo plugin;
    plugin.toolInfoId = id;
    plugin.name = name;
    plugin.downloadUrl = url;
    app.m_mapPluginInfo[id] = plugin;
}

void InstallTest::MakePresent(const std::string& name, const std::vector<std::string>& npkFiles) {
    const fs::path package = PackageDir(name);
    testsupport::WriteFile(package / "Replace_Tool" / "KZReplaceTool.exe", "marker");
    // Present means: at the version the catalogue names.
    CAppData& app = CAppData::GetInstance();
    // The version file is written only for a name already in the map, so call PutPackage or
    // SelectTools first.
    for (const auto& [id, plugin] : app.m_mapPluginInfo)
        if (plugin.name == name) testsupport::WriteFile(package / CPackageStore::kVersionFile, plugin.version);
    // Made explicitly so that the folder exists even when npkFiles is empty.
    fs::create_directories(package / "Replace_Tool" / "Replace_Files");
    for (const std::string& file : npkFiles)
        testsupport::WriteFile(package / "Replace_Tool" / "Replace_Files" / file, "npk " + file);
}

// Both callbacks keep a reference, so the installer must outlive the pumping. Connecting a second
// installer replaces the first.
void InstallTest::Connect(CPatchInstaller& installer) {
    pump->onPackage = [&installer](int32_t id, int32_t installId) { installer.OnDownloadSuccess(id, installId); };
    pump->onProgress = [&installer](int32_t percent) { installer.OnDownloadProgress(percent); };
}

fs::path InstallTest::PackageDir(const std::string& name) const {
    return NativePath(CAppData::GetInstance().m_strModDir + platform::AnsiToWide(name));
}

fs::path InstallTest::OutputDir(const std::string& name) const {
    return NativePath(CAppData::GetInstance().m_strDnfModDir + platform::AnsiToWide(name));
}

// Subfolders are listed too, so a folder wrongly copied to the output shows up in a comparison.
std::vector<std::string> InstallTest::FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> InstallTest::NpkNamesOfServedPackage(int32_t id) {
    const fs::path zip = s_service->dataDir() / "files" / "packages" / ("kz_" + std::to_string(id) + ".zip");
    std::vector<std::string> names;
    unzFile file = unzOpen64(zip.c_str());
    if (!file) return names;
    const std::string folder = "Replace_Tool/Replace_Files/";
    for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        char name[512] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(file, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        std::string entry = name;
        // The prefix has 27 characters, so an entry needs at least 32: one character of name plus
        // ".NPK". The folder's own entry (27) is skipped.
        if (entry.rfind(folder, 0) != 0 || entry.size() < folder.size() + 5) continue;
        std::string ext = entry.substr(entry.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (ext == ".NPK") names.push_back(entry.substr(folder.size()));
    }
    unzClose(file);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<SeenReport> InstallTest::InstallReports() const {
    CReportSender::GetInstance().Flush(std::chrono::seconds(30));
    std::vector<SeenReport> seen;
    const auto reports = s_service->Reports();
    for (size_t i = m_reportBase; i < reports.size(); ++i) {
        const auto& report = reports[i];
        std::vector<std::string> fields;
        size_t start = 0;
        // Each field ends at a tab and text after the last tab is dropped: "a\tb\tc" gives two
        // fields, a and b.
        for (size_t tab; (tab = report.body.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(report.body.substr(start, tab - start));
        if (fields.size() != 17) continue;
        if (fields[10] == "14" || fields[10] == "17" || fields[10] == "18") seen.push_back({fields[10], fields[12]});
    }
    return seen;
}

// Sleeps at most 1000 times 10 ms, about 10 seconds, besides the flush in each InstallReports
// call. More reports than asked for also pass, so exact counts need their own check.
bool InstallTest::WaitForReports(size_t count) const {
    for (int i = 0; i < 1000; ++i) {
        if (InstallReports().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace installtest
