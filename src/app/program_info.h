// What every program answers before anything else: --help (what it is, its options, its
// manual page and where the installed README is) and --version, on standard output with exit
// code 0; and how each says a one-line complaint on standard error.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kavor::app {

// The version of all the programs.
inline constexpr char kVersion[] = "1.0.0";

// The README that --help names: for a program of the build tree the source tree's, else the
// installed one (PREFIX/share/doc/kavor/README.md of the installation the program is in).
// The build configures the paths into the one unit that defines it (readme_path.cc).
std::string ReadmePath();

struct ProgramInfo {
  const char* name;       // as the program is called
  std::string usage;      // its "Usage:" line and what it is, each line ending in \n
  std::string options;    // its own options, one line each ("  --name VALUE   meaning\n")
  bool installed = true;  // false: a tool of the build tree, with no manual page
};

// Says `message` on standard error as "<program>: <message>" and gives back `exit_code`.
inline int Refuse(const char* program, const std::string& message, int exit_code) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return exit_code;
}

// When an argument is --help or --version, prints the answer and gives the exit code: 0,
// or 1 when standard output cannot take it. Nothing for any other arguments.
inline std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv,
                                              const ProgramInfo& info) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    help = help || std::string_view(argv[i]) == "--help";
    version = version || std::string_view(argv[i]) == "--version";
  }
  if (!help && !version) return std::nullopt;
  std::string text;
  if (help) {
    text = info.usage + "\nOptions:\n" + info.options +
           "  --help                  show this help and exit\n"
           "  --version               show the version and exit\n" +
           (info.installed
                ? "\nThe manual page: man " + std::string(info.name) +
                      "\nThe keys, the options and the terminal it needs: " + ReadmePath() + "\n"
                : std::string("\nWhat it is for: README.md of the source tree\n"));
  } else {
    text = std::string(info.name) + " (KAVOR EPROM programmer) " + kVersion + "\n";
  }
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", info.name,
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace kavor::app
