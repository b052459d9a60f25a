/*
 * Starts a child program with posix_spawn, reading from /dev/null and writing to two files in the
 * scratch folder. Because the output goes to files and not to pipes, the child cannot block on a
 * full pipe while the test does something else. StartProcess hands back the pid and the file
 * paths, WaitForProcess reaps that pid and then reads the files, and RunProcess does both in one
 * call.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

StartedProcess StartProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& environment,
                            const std::filesystem::path& scratch, const std::string& tag) {
    StartedProcess started;
    started.outFile = scratch / (tag + ".out");
    started.errFile = scratch / (tag + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The pointers taken below lead into these strings, so the vector is filled first and stays
    // alive until after the spawn.
    std::vector<std::string> argStrings = {program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child sees this map alone; nothing of the test's own environment is inherited.
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : environment) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) started.pid = pid;
    return started;
}

ProcessResult WaitForProcess(const StartedProcess& process) {
    ProcessResult result;
    if (process.pid < 0) return result;
    int status = 0;
    waitpid(process.pid, &status, 0);
    // After a death by signal the exit code stays -1, but the output written until then is still
    // read.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = testsupport::ReadFile(process.outFile);
    result.err = testsupport::ReadFile(process.errFile);
    return result;
}

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& scratch) {
    return WaitForProcess(StartProcess(program, args, environment, scratch, "process"));
}
