#pragma once
// Child processes for tests: a program started with its standard input and output on pipes,
// or a function run in a forked copy of the test. Header only; the programs of this folder
// are built one per .cpp file.

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestHelpers {

// Exit code of a waitpid() status, or 128 + the signal that ended the process.
inline int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

class Child {
public:
    // Starts `argv`; `setup` runs in the child just before exec (drop privileges, mount, ...)
    // and may end it with _exit(). Standard error goes to a pipe of its own.
    explicit Child(const std::vector<std::string>& argv, const std::function<void()>& setup = {}) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            if (setup) setup();
            std::vector<char*> args;
            args.reserve(argv.size() + 1);
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        _in = in[1];
        _out = out[0];
        _err = err[0];
    }
    ~Child() {
        if (_pid > 0 && !_reaped) Kill();
        for (int fd : {_in, _out, _err})
            if (fd >= 0) close(fd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] pid_t Pid() const { return _pid; }
    [[nodiscard]] bool Started() const { return _pid > 0; }

    // The next line of standard output without its newline; empty after `timeoutMs` or at the end.
    std::string ReadLine(int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const size_t end = _outText.find('\n', _consumed); end != std::string::npos) {
                std::string line = _outText.substr(_consumed, end - _consumed);
                _consumed = end + 1;
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(_out, _outText, static_cast<int>(left.count()))) return {};
        }
    }

    // Closes its standard input, waits for the end and returns the exit code; the rest of its
    // output is then in Out() and Err().
    int Wait() {
        if (_in >= 0) close(_in);
        _in = -1;
        while (ReadSome(_out, _outText, -1)) {}
        while (ReadSome(_err, _errText, -1)) {}
        return Reap();
    }
    // Processor seconds (user and system) it has used so far; -1 once it has been reaped.
    [[nodiscard]] double CpuSeconds() const {
        if (_pid <= 0 || _reaped) return -1.0;
        std::ifstream in("/proc/" + std::to_string(_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(')');  // the name may hold spaces; fields follow it
        if (end == std::string::npos) return -1.0;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Asks it to stop with SIGTERM, as a system shutting down would; Wait() collects it.
    void Terminate() {
        if (_pid > 0 && !_reaped) ::kill(_pid, SIGTERM);
    }
    // Ends it with SIGKILL, as a crash or a power cut would, and returns the exit code.
    int Kill() {
        if (_pid > 0 && !_reaped) ::kill(_pid, SIGKILL);
        return Reap();
    }

    [[nodiscard]] const std::string& Out() const { return _outText; }
    [[nodiscard]] const std::string& Err() const { return _errText; }

private:
    static bool ReadSome(int fd, std::string& into, int timeoutMs) {
        if (fd < 0) return false;
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) != 1) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    int Reap() {
        if (_pid <= 0) return -1;
        if (!_reaped) {
            waitpid(_pid, &_status, 0);
            _reaped = true;
        }
        return ExitCode(_status);
    }

    pid_t _pid = -1;
    int _in = -1, _out = -1, _err = -1;
    std::string _outText, _errText;
    size_t _consumed = 0;
    int _status = 0;
    bool _reaped = false;
};

// Runs `body` in a forked copy of this process and returns what it returned (or a note on how
// it ended). For code that must run as another user or in another mount namespace.
inline std::string RunForked(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string report = body();
        const bool written = write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(written ? 0 : 4);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (ExitCode(status) != 0) report += " (child exit code " + std::to_string(ExitCode(status)) + ")";
    return report;
}

}  // namespace TestHelpers
