#pragma once
// Exit codes of kzdnfbox-cli; every failure has its own. The help table, the
// man page and the README list them with the same meanings.
enum CliExitCode : int {
    kExitOk = 0,
    kExitUsage = 2,
    kExitServiceUnreachable = 3,  // no answer from the catalogue service
    kExitServiceAnswer = 4,       // an answer the program cannot use
    kExitNothingSelected = 5,
    kExitGameRunning = 6,         // "DNF.exe" runs
    kExitInstallFailed = 7,       // a package could not be downloaded or installed
    kExitGameNotFound = 8,
    kExitNotConfirmed = 9,        // clear without --yes
    kExitBadSelection = 10,       // unknown tools or conflicting tools
    kExitClearIncomplete = 11,    // some patch files could not be deleted
    kExitDeployFailed = 12,       // a package could not be placed in the game
    kExitRemoveIncomplete = 13,   // some deployed files are missing or changed, or could not be put back
    kExitLedgerDamaged = 14,      // the deploy ledger cannot be read
    kExitNoImagePacks = 15,       // clear: the game folder has no ImagePacks2 folder
    kExitOfflineCache = 16,       // done, but with answers from the cache (the offline line says why)
    kExitCacheUnusable = 17,      // cache: the answer cache cannot be opened or emptied
    kExitCertificateUntrusted = 18,  // the catalogue service's certificate is not trusted, or ca_file cannot be read
    kExitNotHttps = 19,           // the catalogue service's address, or a redirect, is not https://
    kExitSetPartly = 20,          // import: not all of the set was taken over (skipped, or at another version)
    kExitSetUnreadable = 21,      // import: the share code or set file cannot be read
};
