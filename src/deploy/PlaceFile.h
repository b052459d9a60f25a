#pragma once
// Puts a copy of a file in place so that the target is, at every moment and
// after a crash, either its old content or the whole new one: the bytes go to a
// temporary file in the target's folder (".kzdeploy-<pid>-<n>.tmp", a name the
// game does not load), are flushed to disk, renamed over the target, and the
// folder entry is flushed too.
#include <filesystem>

// False, with the target unchanged and no temporary file left, when any step fails.
bool PlaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// True for the temporary names PlaceFile uses; what a crash leaves behind.
bool IsPlaceFileLeftover(const std::string& fileName);
