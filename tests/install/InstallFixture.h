#pragma once
// A machine for installer tests: the stand-in service (catalogue, packages,
// reports), a fixture registry, the program's folder tree in a temp folder, an
// owner and a window that record what the installer tells them, and a pump that
// hands the engine's events to the installer as the main window does.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "download/CPatchInstaller.h"
#include "download/IDownloadDlgCallback.h"
#include "download/IInstallProgressView.h"
#include "env/EngineEventPump.h"
#include "service/testing/RunningService.h"
#include "support/FakeMachine.h"
#include "support/TempDir.h"

namespace installtest {

class RecordingOwner : public IDownloadDlgCallback {
public:
    void OnDownloadDlgClose() override { Add("close"); }
    void OnDownloadDlgFinish() override { Add("finish"); }
    void OnDownloadDlgCancel() override { Add("cancel"); }
    std::function<void(const std::string&)> onCall;  // runs inside the callback
    std::vector<std::string> calls;

private:
    void Add(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

class RecordingView : public IInstallProgressView {
public:
    void SetStatusText(const std::u16string& text) override { texts.push_back(text); }
    void SetProgressValue(int32_t percent, bool lookUpAgain) override {
        values.push_back(percent);
        lookups.push_back(lookUpAgain);
    }
    std::u16string LastText() const { return texts.empty() ? u"" : texts.back(); }
    std::vector<std::u16string> texts;
    std::vector<int32_t> values;
    std::vector<bool> lookups;
};

// One report the service accepted: its code and detail fields.
struct SeenReport {
    std::string code;
    std::string detail;
    bool operator==(const SeenReport&) const = default;
    auto operator<=>(const SeenReport&) const = default;
};

// Reports are posted side by side and arrive in any order.
inline std::vector<SeenReport> Sorted(std::vector<SeenReport> reports) {
    std::sort(reports.begin(), reports.end());
    return reports;
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Fills the package map from the service, as the apply flow does.
    void SelectTools(const std::string& ids);
    // Adds a package to the map by hand.
    static void PutPackage(int32_t id, const std::string& name, const std::string& url = "https://localhost:1/p.zip");
    // Makes the package present in the store: marker plus the given files in Replace_Files.
    void MakePresent(const std::string& name, const std::vector<std::string>& npkFiles);
    // Hands the engine's events to `installer` the way the main window does.
    void Connect(CPatchInstaller& installer);

    std::filesystem::path PackageDir(const std::string& name) const;
    std::filesystem::path OutputDir(const std::string& name) const;
    // Names of the files in a folder, sorted; empty when it is missing.
    static std::vector<std::string> FileNames(const std::filesystem::path& folder);
    // The NPK names a served package carries in Replace_Files (any letter case).
    static std::vector<std::string> NpkNamesOfServedPackage(int32_t id);
    // Reports with codes 14, 17 and 18 accepted so far, in order.
    // (Only those of this test.)
    std::vector<SeenReport> InstallReports() const;
    // Waits until `count` install reports of this test arrived.
    bool WaitForReports(size_t count) const;

    static inline service::testing::RunningService* s_service = nullptr;
    std::unique_ptr<testsupport::FakeMachine> machine;
    testsupport::TempDir dir;
    RecordingOwner owner;
    RecordingView view;
    CDownloadModule idle;  // never started: queued tasks stay countable
    std::unique_ptr<EngineEventPump> pump;
    size_t m_reportBase = 0;  // reports of earlier tests
};

}  // namespace installtest
