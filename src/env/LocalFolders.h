#pragma once
// The program's own folder tree "KZTM Files/": beside the executable, or, when
// the program's folder cannot take it (an installed copy under /usr), in
// $XDG_DATA_HOME/kzdnfbox/. Layout: dnf_files/{icon,picture,mod}/ and dnf_mod/.
#include <filesystem>
#include <string>

struct LocalFolders {
    std::u16string icon;     // cached catalogue icons
    std::u16string picture;  // recorded, never written
    std::u16string mod;      // the package store
    std::u16string dnfMod;   // the NPK output folders
};

// The base folder "KZTM Files/" to use for the program in `programDir`:
// programDir/"KZTM Files" when it is (or can be made) a writable folder, else
// `dataHome`/kzdnfbox/"KZTM Files" (its parents are made when missing).
std::filesystem::path LocalFilesBase(const std::filesystem::path& programDir, const std::filesystem::path& dataHome);

// Creates the tree below `base` (one level per folder, in the order base,
// dnf_files, icon, picture, mod, dnf_mod; failures are not reported and leave
// the folder missing) and returns the four paths, each ending with "/".
LocalFolders CreateLocalFolders(const std::filesystem::path& base);

// Start-up step: the tree for this program, stored in CAppData's m_strIconDir,
// m_strPictureDir, m_strModDir and m_strDnfModDir.
void PrepareLocalFolders();
void PrepareLocalFolders(const std::filesystem::path& programDir, const std::filesystem::path& dataHome);
