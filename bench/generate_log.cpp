// Command-line front of the benchmark's log generator:
//   zembrat-generate-log PROFILE OUTPUT   writes the log of a profile
//   zembrat-generate-log --list           lists the profiles
#include <cstdio>
#include <string_view>

#include "bench/log_generator.h"

// Checks the arguments and looks up the profile before opening the output, so a wrong call exits
// with 2 and leaves an existing file untouched, while a failed open or write exits with 1.
int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--list") {
        for (const bench::LogProfile& p : bench::logProfiles()) {
            // The precision limits each read to the given size, so the text needs no terminating
            // zero.
            std::printf("%-10.*s %.*s\n", static_cast<int>(p.name.size()), p.name.data(),
                        static_cast<int>(p.purpose.size()), p.purpose.data());
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "Usage: zembrat-generate-log PROFILE OUTPUT | --list\n");
        return 2;
    }
    const bench::LogProfile* profile = bench::findProfile(first);
    if (profile == nullptr) {
        std::fprintf(stderr, "zembrat-generate-log: unknown profile '%s' (see --list)\n", argv[1]);
        return 2;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const long long written = bench::generateLog(*profile, out);
    // fclose stands first so that it runs even after generateLog returned -1; it also reports
    // errors that surface only when buffered bytes are flushed.
    if (std::fclose(out) != 0 || written < 0) {
        std::fprintf(stderr, "zembrat-generate-log: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
