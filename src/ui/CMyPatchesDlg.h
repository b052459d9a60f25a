#pragma once
// 我的补丁: what the program put where. The patches in the output folder (one
// folder per package with its NPK files) and the patches placed in the game
// (from the deploy ledger) by their catalogue names, each with its version, its
// overlaps ("被 X 覆盖", "覆盖了 X") and its state (正常, 文件缺失, 已被改动,
// 有新版本 x). Its buttons do what the command line's remove, repair, rollback,
// pin / unpin and prefer do; "更新" and "全部更新" hand the patches to the
// owner's apply flow, which places a new version as an update. "一键还原" runs
// the owner's clear flow. "分享" copies the deployed set's share code to the
// clipboard and "保存文件" writes it as a set file; "导入" hands over to the
// owner's import flow. Outcomes show in the status line "text_status".
// Modal; UI thread only.
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "deploy/CGameDeployer.h"
#include "selection/PatchSet.h"
#include "toolkit/qt/SHostDialog.h"
#include "ui/CMyPatchesAdapter.h"

class CMyPatchesDlg : public soui::SHostDialog {
public:
    struct Places {
        std::filesystem::path gameDir;       // empty: the game was not found
        std::filesystem::path outputDir;     // m_strDnfModDir
        std::filesystem::path deployFolder;  // the ledger's folder (DeployDataFolder())
        // The catalogue's versions of the deployed patches, when they could be asked.
        std::map<int32_t, std::string> catalogueVersions = {};
        bool updatesChecked = false;  // false: offline, updates could not be checked
    };
    using ClearFlow = std::function<void()>;
    struct SetActions {
        std::function<std::string(int32_t)> catalogueName;  // UTF-8; empty when unknown
        std::function<QString()> chooseSaveFile;            // where to save the set; empty: nowhere
        std::function<bool()> importSet;                    // true: an import starts, this dialog ends
    };

    using UpdateFlow = std::function<void(const std::vector<int32_t>& toolIds)>;

    CMyPatchesDlg(Places places, ClearFlow clear, SetActions sets = {}, UpdateFlow update = {});
    ~CMyPatchesDlg() override;

    // Reads the output folder and the ledger again and shows them.
    void Refresh();
    // Takes the patch `toolId` out of the game and puts back what it replaced.
    void RemovePatch(int32_t toolId);
    // The buttons of a row.
    void RunAction(int32_t toolId, MyPatchAction action);
    // "全部更新": every patch with another version that is not pinned.
    void UpdateAll();

    // Copies the deployed set's share code to the clipboard.
    void ShareSet();
    // Writes the deployed set to the file the player chooses.
    void SaveSetFile();
    QString LastShareCode() const { return m_strShareCode; }

    const std::vector<MyPatchRow>& DeployedRows() const;
    const std::vector<MyPatchRow>& OutputRows() const;
    QString StatusText() const;

    // The window's word for a state of the deploy status.
    static QString StateText(DeployFileState state);

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;

private:
    std::vector<MyPatchRow> ReadDeployed();
    std::vector<MyPatchRow> ReadOutput() const;
    void SetStatus(const QString& text);
    void OnBtnClear();
    // The deployed set with the catalogue's names; false (status said) when the ledger cannot be read.
    bool ReadSet(PatchSet& set);

    Places m_places;
    ClearFlow m_clear;
    UpdateFlow m_update;
    SetActions m_sets;
    QString m_strShareCode;
    CMyPatchesAdapter* m_pDeployed;
    CMyPatchesAdapter* m_pOutput;
    QString m_strStatus;
};
