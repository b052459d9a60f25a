/*
 * Sets up a throwaway game for the deploy tests and drives the real deployer against it. A test
 * writes its starting files with GameFile and PackageFile, which must happen before the Deploy
 * that takes them. Deploy, Remove and Status each build a new CGameDeployer on the same data
 * folder, so no deployer object carries over from one call to the next. Game and Status turn the
 * folder and the recorded patches into plain values that a test can compare whole.
 */
#pragma once
// A game folder with its ImagePacks2, package output folders and the deploy
// data folder, all in one temp folder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "deploy/CGameDeployer.h"
#include "deploy/FileSha256.h"
#include "support/TempDir.h"

class DeployFixture : public ::testing::Test {
protected:
    std::filesystem::path Packs() const { return dir / "game" / "ImagePacks2"; }
    std::filesystem::path Data() const { return dir / "data"; }
    std::filesystem::path Source(int id) const { return dir / "out" / std::to_string(id); }

    void GameFile(const std::string& name, const std::string& bytes) { testsupport::WriteFile(Packs() / name, bytes); }
    void PackageFile(int id, const std::string& name, const std::string& bytes) {
        testsupport::WriteFile(Source(id) / name, bytes);
    }

    // Every entry of ImagePacks2 with its content.
    std::map<std::string, std::string> Game() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        // With the error_code overloads a missing ImagePacks2 gives an empty map instead of an
        // exception.
        for (std::filesystem::directory_iterator it(Packs(), ec), end; !ec && it != end; it.increment(ec))
            files[it->path().filename().string()] = testsupport::ReadFile(it->path());
        return files;
    }

    bool Deploy(int id, std::string version = "1") {
        std::string error;
        bool ok = CGameDeployer(Data()).Deploy({id, "pkg" + std::to_string(id), version, Source(id)}, dir / "game", error);
        // A refused deploy only returns false, so the caller has to assert the result; what fails
        // here is a refusal that gives no reason.
        EXPECT_TRUE(ok || !error.empty());
        return ok;
    }
    std::vector<RemovedFile> Remove(std::set<int32_t> ids, std::vector<int32_t>* notDeployed = nullptr) {
        std::vector<RemovedFile> removed;
        std::vector<int32_t> none;
        std::string error;
        // Ids that were not deployed are dropped into a local list unless the caller passes one to
        // check.
        EXPECT_TRUE(CGameDeployer(Data()).Remove(ids, removed, notDeployed ? *notDeployed : none, error)) << error;
        return removed;
    }
    // "id name state" for every recorded file, in ledger order.
    std::vector<std::string> Status() {
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        EXPECT_TRUE(CGameDeployer(Data()).Status(patches, error)) << error;
        std::vector<std::string> lines;
        // Indexed by the numeric value of DeployFileState, so the order must follow that enum, and
        // a new state needs its word here or the lookup runs past the end.
        static const char* kNames[] = {"intact", "covered", "missing", "changed"};
        for (const auto& patch : patches)
            for (const auto& file : patch.files)
                lines.push_back(std::to_string(patch.patch.toolId) + " " + file.file.name + " " +
                                kNames[static_cast<int>(file.state)]);
        return lines;
    }
    static std::string Sha(const std::filesystem::path& file) {
        std::string hex;
        uint64_t size = 0;
        FileSha256(file, hex, size);
        return hex;
    }

    testsupport::TempDir dir;
};
