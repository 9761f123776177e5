// What the -sim binaries share: the options describe the bench (socket image files, no card,
// virtual time, card faults); the program runs on the terminal or the command line against the
// simulated card, whose chips live in their image files; the card's faults and the images a run
// wrote are told on standard error at the end, at a signal too. The full-screen programs answer
// --help and --version first.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/final_latches.h"
#include "app/program_info.h"
#include "app/terminal_run.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "hardware/virtual_clock.h"
#include "sim/bench_clock.h"
#include "sim/bench_options.h"
#include "sim/fault_report.h"
#include "sim/sim_card.h"
#include "sim/vcd_trace.h"
#include "system/program_end.h"

namespace kavor::app {

namespace bench_detail {
// What the signal path needs to write the final latches: set before the run, read only.
inline const sim::SimCard* card = nullptr;
inline const char* final_latches = nullptr;

// The lines for standard error at the end (the faults, the images written), kept ready for
// a signal: written out in full into the buffer not on show, which then takes the other's
// place in one step, so that a handler always finds a whole text.
struct EndReport {
  static constexpr size_t kSize = 16384;
  std::array<std::array<char, kSize>, 2> texts{};
  std::array<size_t, 2> lengths{};
  std::atomic<int> shown{0};
  std::atomic<bool> told{false};

  // Whole lines only, as many as fit.
  void Publish(const std::string& text) {
    const int next = 1 - shown.load();
    size_t length = text.size();
    if (length > kSize) {
      const size_t last_end = text.rfind('\n', kSize - 1);
      length = last_end == std::string::npos ? 0 : last_end + 1;
    }
    text.copy(texts[static_cast<size_t>(next)].data(), length);
    lengths[static_cast<size_t>(next)] = length;
    shown.store(next);
  }
  // Async-signal-safe; once.
  void Tell() {
    if (told.exchange(true)) return;
    const size_t shown_now = static_cast<size_t>(shown.load());
    const char* text = texts[shown_now].data();
    size_t left = lengths[shown_now];
    while (left > 0) {
      const ssize_t n = write(STDERR_FILENO, text, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text += n;
      left -= static_cast<size_t>(n);
    }
  }
};
inline EndReport* end_report = nullptr;

inline std::string EndReportText(const char* program, const sim::SimCard& card) {
  std::string text;
  for (const std::vector<std::string>& lines : {sim::FaultSummary(card), sim::WrittenLines(card)}) {
    for (const std::string& line : lines) text.append(program).append(": ").append(line) += '\n';
  }
  return text;
}

inline void AtSignal() {
  const int saved_errno = errno;
  if (final_latches != nullptr) {
    WriteFinalLatches(final_latches, card->latch_a(), card->latch_b(), card->latch_c());
  }
  // The card is idle by now; the terminal is given back first, so that the lines are not
  // lost with the program's screen.
  RestoreTerminalNow();
  end_report->Tell();
  errno = saved_errno;
}

// Opens FILE for appending without ever blocking on it (a FIFO or device swapped in since the
// options were checked is refused).
inline std::FILE* OpenLog(const std::string& path) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = ENOTSUP;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "a");
  if (file == nullptr) close(fd);
  return file;
}

// The wall clock's time of day, for a log that several runs append to (the card's own time
// starts again at each run).
inline std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace bench_detail

// Sets up the bench `options` describe and runs `face(card, clock, at_signal)` on it, whose
// result is the exit code unless the bench's own output or a chip image failed; `at_signal`
// is what an end signal must run once the card is idle. The card's faults and the images the
// run wrote are told afterwards. Every program on the bench comes through here.
template <typename Face>
int WithBench(const char* program, const sim::BenchOptions& options, Face face) {
  if (options.sockets_created) {
    std::fprintf(stderr, "%s: created the socket folder '%s' (its sockets hold blank chips)\n",
                 program, options.sockets->c_str());
  }

  std::unique_ptr<std::FILE, bench_detail::FileCloser> log;
  if (options.log) {
    log.reset(bench_detail::OpenLog(options.log->string()));
    if (!log) {
      return Refuse(
          program,
          Failure::FromErrno("--log: cannot append to '" + options.log->string() + "'").message, 2);
    }
  }

  RealClock wall;
  std::unique_ptr<Clock> clock;
  if (options.virtual_clock) {
    clock = std::make_unique<VirtualClock>();
  } else {
    clock = std::make_unique<sim::BenchClock>(wall);
  }
  std::ofstream trace_file;
  std::optional<sim::VcdTrace> trace;
  if (options.trace) {
    trace_file.open(*options.trace, std::ios::binary | std::ios::trunc);
    if (!trace_file) {
      return Refuse(program, "--trace: cannot write '" + options.trace->string() + "'", 2);
    }
    trace.emplace(trace_file);
  }

  sim::SimCard card(*clock);
  sim::SetUpBench(card, options);
  const auto report = std::make_unique<bench_detail::EndReport>();
  const auto publish = [&report, &card, program] {
    report->Publish(bench_detail::EndReportText(program, card));
  };
  // Each fault at once, so that `tail -f` in another terminal watches the card.
  card.SetFaultListener([file = log.get(), &publish](const sim::Fault& fault) {
    if (file != nullptr) {
      std::fprintf(file, "%s  %s\n", bench_detail::TimeOfDay().c_str(),
                   sim::FaultLogLine(fault).c_str());
      std::fflush(file);
    }
    publish();
  });
  card.SetWrittenListener([&publish](int) { publish(); });
  if (trace) {
    card.SetLinesListener(
        [&trace](int64_t time_ns, const sim::CardLines& lines) { trace->Lines(time_ns, lines); });
  }

  const std::string final_latches =
      options.final_latches ? options.final_latches->string() : std::string();
  bench_detail::card = &card;
  bench_detail::final_latches = options.final_latches ? final_latches.c_str() : nullptr;
  bench_detail::end_report = report.get();
  int exit_code = face(static_cast<Ports&>(card), *clock, bench_detail::AtSignal);
  if (options.final_latches &&
      !WriteFinalLatches(final_latches.c_str(), card.latch_a(), card.latch_b(), card.latch_c())) {
    Refuse(program, "cannot write the final latches to '" + final_latches + "'", 1);
    if (exit_code == 0) exit_code = 1;
  }
  card.SetLinesListener(nullptr);
  if (trace_file.is_open() && !trace_file.flush()) {
    Refuse(program, "--trace: cannot write '" + options.trace->string() + "'", 1);
    if (exit_code == 0) exit_code = 1;
  }
  // The terminal is given back by now, so the faults can be told, one line per kind, and the
  // images written, unless an end signal or a lost terminal told them already.
  publish();
  report->Tell();
  // A broken image fails the run.
  if ((card.HasFault(sim::FaultKind::kImageUnreadable) ||
       card.HasFault(sim::FaultKind::kImageNotSaved)) &&
      exit_code == 0) {
    exit_code = 1;
  }
  return exit_code;
}

// Runs `run` full screen on the bench the arguments describe; its result is the exit code,
// unless an option or a chip image failed.
template <typename Run>
int RunOnBench(const ProgramInfo& info, int argc, const char* const* argv, Run run) {
  const char* program = info.name;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, info)) {
    return *answered;
  }
  const Result<sim::BenchOptions> options = sim::ParseBenchOptions(argc, argv);
  if (!options) return Refuse(program, options.message(), 2);
  return WithBench(program, *options, [&](Ports& card, Clock& clock, void (*at_signal)()) {
    return RunOnTerminal(program, card, clock, run, nullptr, at_signal);
  });
}

}  // namespace kavor::app
