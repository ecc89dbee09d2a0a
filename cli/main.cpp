// Entry of zembrat-report: reads the command line, prints --help, --version or
// a usage error, and hands everything else to runConsoleProgram. A closed
// standard output is a write error, not a signal.
#include <csignal>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/console.h"

int main(int argc, char** argv) {
    // A reader that goes away (`| head`) makes writes fail with EPIPE instead
    // of ending the program before it saves the filter file.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParseResult parsed = parseCommandLine(args);
    if (!parsed.ok()) {
        const int nameLength = static_cast<int>(programName.size());
        std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n", nameLength,
                     programName.data(), parsed.error.c_str(), nameLength, programName.data());
        return exitUsage;
    }
    if (parsed.options.help) {
        std::fputs(helpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? exitSuccess : exitFailure;
    }
    if (parsed.options.version) {
        std::fputs(versionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? exitSuccess : exitFailure;
    }
    return runConsoleProgram(parsed.options, stdout, stderr);
}
