// The local side: folders, the game folder, the machine kind, and the clear action.
#include <algorithm>
#include <filesystem>

#include "state/CAppData.h"
#include "deploy/ClearPatchFiles.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/DeployAfterInstall.h"
#include "download/CDownloadModule.h"
#include "env/LocalFolders.h"
#include "env/ResolveGameFolder.h"
#include "catalogue/TransferFacts.h"
#include "platform/RedactUrl.h"
#include "platform/Settings.h"
#include "report/MachineIdentity.h"
#include "report/ReportEvents.h"

namespace fs = std::filesystem;

namespace {

// The start-up steps the game folder needs: the game's ids (for the cafe
// machine's query), then the folder itself.
void FindGameFolder() {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // Without a catalogue address there is nobody to ask for the ids, but the folder is still
    // looked for. The result of LoadGameInfo is not examined, so a failed request does not stop
    // the search either.
    if (!platform::Settings::Get().catalogue_url.empty()) engine.LoadGameInfo();
    ResolveGameFolder(engine.m_client);
}

// A new setting that holds an address has to be added here; otherwise ShownValue prints it
// unredacted.
bool IsUrlSetting(const std::string& key) {
    return key == "catalogue_url" || key == "gamepath_url" || key == "group_url" || key == "tutorial_url" ||
           key == "product_url";
}

// A value as "info" may show it: the signing key only as set or not, addresses
// without their user information.
std::string ShownValue(const std::string& key, const std::string& value) {
    // Tested before anything else, so no later line can return the key itself.
    if (key == "signing_key") return value.empty() ? "(not set)" : "(set)";
    if (value.empty()) return "(empty)";
    return IsUrlSetting(key) ? platform::RedactUrl(value) : value;
}

// Every effective setting and where it came from.
void PrintSettings(CliConsole& console) {
    platform::Settings settings = platform::Settings::Get();
    console.Out("settings:");
    // Each name from Keys() must be one that Field() knows, because the pointer it returns is
    // followed at once.
    for (const std::string& key : platform::Settings::Keys()) {
        std::string line = "  " + key;
        // Pads the name to column 24 but always leaves at least one space: "  game_dir" has 10
        // characters and grows to 24, while a line of 32 characters grows to 33.
        line.resize(std::max<size_t>(line.size() + 1, 24), ' ');
        console.Out(line + ShownValue(key, *settings.Field(key)) + "  [" + settings.Source(key) + "]");
    }
}

}  // namespace

int RunInfo(const CliOptions&, CliConsole& console) {
    PrepareLocalFolders();
    // Has to run before the lines below are printed, since m_strGameDir and the game's ids are
    // filled here.
    FindGameFolder();
    CAppData& app = CAppData::GetInstance();
    console.Out("icon cache:     " + CliConsole::FromWide(app.m_strIconDir));
    console.Out("pictures:       " + CliConsole::FromWide(app.m_strPictureDir));
    console.Out("package store:  " + CliConsole::FromWide(app.m_strModDir));
    console.Out("NPK output:     " + CliConsole::FromWide(app.m_strDnfModDir));
    console.Out("game folder:    " + (app.m_strGameDir.empty() ? std::string("(not found)") : CliConsole::FromWide(app.m_strGameDir)));
    console.Out(std::string("cafe client:    ") + (IsCafeClientInstalled() ? "yes" : "no"));
    PrintPrefixSearch(console);
    const std::string& url = platform::Settings::Get().catalogue_url;
    console.Out("catalogue:      " + (url.empty() ? std::string("(not set)") : platform::RedactUrl(url)));
    // The proxy the requests take, as a failure would name it.
    std::string variable;
    // Looked up for the catalogue address, so without one there is no proxy to name. The call also
    // fills in the variable the proxy came from, which is printed behind it.
    const std::string proxy = url.empty() ? std::string() : ProxyFromEnvironment(url, &variable);
    console.Out("proxy:          " + (proxy.empty() ? std::string("(none)") : platform::RedactUrl(proxy) + " (" + variable + ")"));
    PrintSettings(console);
    return kExitOk;
}

int RunClear(const CliOptions& options, CliConsole& console) {
    FindGameFolder();
    CAppData& app = CAppData::GetInstance();
    fs::path gameDir(app.m_strGameDir);
    // Sent on every run; one of the two other events follows, depending on whether the deletion
    // was confirmed.
    ReportClick(1008);
    if (!options.confirmed) {
        ReportClick(1010);
        if (app.m_strGameDir.empty()) {
            console.Out("the game folder was not found");
        } else {
            // With false the files are only listed and none is deleted, so the user sees what
            // --yes would take.
            ClearResult preview = ClearPatchFiles(gameDir, false);
            if (preview.folder != ClearResult::Folder::Found) console.Out(preview.folderError);
            else console.Out(std::to_string(preview.patches.size()) + " applied patch file(s) in " + (gameDir / "ImagePacks2").string());
            for (const fs::path& file : preview.patches) console.Out("  " + file.filename().string());
        }
        // A preview ends in an error code of its own, so a script cannot take it for a finished
        // clear.
        console.Error("nothing was deleted: run \"clear --yes\" to delete every !!!KZ_ file of the game");
        return kExitNotConfirmed;
    }
    ReportClick(1009);
    // Checked before deleting, since ClearPatchFiles needs a real folder; the preview above only
    // mentions the missing folder and still ends as not confirmed.
    if (app.m_strGameDir.empty()) {
        console.Error("the game folder was not found; nothing was deleted");
        return kExitGameNotFound;
    }
    // Only the confirmed path needs the program's own folders, as it hands the deploy data folder
    // to ClearPatchFiles.
    PrepareLocalFolders();
    ClearResult result = ClearPatchFiles(gameDir, true, DeployDataFolder());
    if (result.folder != ClearResult::Folder::Found) {
        console.Error(result.folderError + "; nothing was deleted");
        // A folder that exists but cannot be read is an incomplete clear; any other reason for not
        // finding it means there is no ImagePacks2 to clear.
        return result.folder == ClearResult::Folder::Unreadable ? kExitClearIncomplete : kExitNoImagePacks;
    }
    if (result.npkFiles > 0) ReportClearDone();
    for (const fs::path& file : result.deleted) console.Out("deleted " + file.filename().string());
    // One file that stays is enough for kExitClearIncomplete. The files that did go were listed
    // just before, so the user can tell the two groups apart.
    if (!result.failed.empty()) {
        for (const fs::path& file : result.failed) console.Error("could not delete " + file.string());
        return kExitClearIncomplete;
    }
    console.Out("Tamsel补丁已经全部清除！ (" + std::to_string(result.deleted.size()) + " file(s) deleted)");
    return kExitOk;
}
