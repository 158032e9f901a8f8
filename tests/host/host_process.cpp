/*
 * Starts a program in a child process with its own folder and environment, collects its two output
 * streams through pipes, and returns the text with the exit code. One loop serves both pipes until
 * each reaches end of file, and only then is the child reaped. A stop rule is checked in that same
 * loop, against the output gathered so far.
 */
#include "host/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace kl58::test {
namespace {

constexpr int EXEC_FAILED = 127;
constexpr size_t CHUNK = 65536;
constexpr int LOOK_EVERY_MS = 5;

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& environment)
{
    return RunProgram(args, folder, environment, StopRule{});
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& environment, const StopRule& stop)
{
    bool signalled = false;
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken only once envText is complete, since a later push_back could move the
    // strings.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    ProgramRun run;
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        // The folder changes before execve, so a relative args[0] is resolved against `folder`;
        // failure of either call shows up as exit code 127.
        if (chdir(folder.c_str()) != 0) _exit(EXEC_FAILED);
        execve(argv[0], argv.data(), envp.data());
        _exit(EXEC_FAILED);
    }
    // While the parent held these write ends open, read would never report end of file and the
    // loop would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    std::array<pollfd, 2> fds = {pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int openPipes = 2;
    char buffer[CHUNK];
    while (openPipes > 0) {
        if (stop.when && !signalled && stop.when(run)) {
            for (int i = 0; i < stop.times; ++i) kill(child, stop.signal);
            signalled = true;
        }
        // The short timeout lets `when` be asked again even if the program prints nothing; once
        // signalled, or without a rule, poll blocks until there is output.
        if (poll(fds.data(), fds.size(), stop.when && !signalled ? LOOK_EVERY_MS : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    int status = 0;
    // A child ended by a signal fails WIFEXITED, so exitCode stays -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace kl58::test
