#pragma once
// Runs a program with the given environment and arguments, waits for it and
// collects its exit code and both output streams; or starts it and leaves the
// waiting (or the killing) to the test.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not start or ended by a signal
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& scratch);

// A started program whose output goes to `scratch`/<tag>.out and .err.
struct StartedProcess {
    pid_t pid = -1;  // -1 when it did not start
    std::filesystem::path outFile, errFile;
};
StartedProcess StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& environment,
                            const std::filesystem::path& scratch, const std::string& tag);
ProcessResult WaitForProcess(const StartedProcess& process);
