// The simulated card of a bench program (a -sim program, kavor-sim or the port trap) with
// what the bench options add to it: its sockets and faults as the options describe them,
// every fault appended to the --log file as it happens, every port access in the --port-log
// file, the card's lines in the --trace file, and at the end (at a signal too) the final
// latches, the summary of the faults and the images the run wrote, on standard error.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/final_latches.h"
#include "hardware/clock.h"
#include "hardware/ports.h"
#include "sim/bench_options.h"
#include "sim/fault_report.h"
#include "sim/port_log.h"
#include "sim/sim_card.h"
#include "sim/vcd_trace.h"
#include "system/program_end.h"
#include "system/result.h"
#include "system/whole_transfer.h"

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
    const size_t length = lengths[shown_now];
    WholeTransfer(length,
                  [&](size_t done) { return write(STDERR_FILENO, text + done, length - done); });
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

}  // namespace bench_detail

class BenchCard {
 public:
  // The card on `clock`, which must outlive it, for `program`; an output file that cannot be
  // opened is a failure. A socket folder the options created is said on standard error.
  static Result<std::unique_ptr<BenchCard>> Open(const char* program,
                                                 const sim::BenchOptions& options, Clock& clock) {
    if (options.sockets_created) {
      std::fprintf(stderr, "%s: created the socket folder '%s' (its sockets hold blank chips)\n",
                   program, options.sockets->c_str());
    }
    std::unique_ptr<BenchCard> bench(new BenchCard(program, options, clock));
    if (options.log) {
      bench->log_.reset(bench_detail::OpenLog(options.log->string()));
      if (!bench->log_) {
        return Failure::FromErrno("--log: cannot append to '" + options.log->string() + "'");
      }
    }
    if (options.trace) {
      bench->trace_file_.open(*options.trace, std::ios::binary | std::ios::trunc);
      if (!bench->trace_file_) {
        return Failure{"--trace: cannot write '" + options.trace->string() + "'"};
      }
      bench->trace_.emplace(bench->trace_file_);
      bench->card_.SetLinesListener(
          [trace = &*bench->trace_](int64_t time_ns, const sim::CardLines& lines) {
            trace->Lines(time_ns, lines);
          });
    }
    if (options.port_log) {
      Result<std::unique_ptr<sim::PortLog>> port_log =
          sim::PortLog::Open(*options.port_log, bench->card_);
      if (!port_log) return port_log.failure();
      bench->port_log_ = std::move(*port_log);
    }
    BenchCard* card = bench.get();
    // Each fault at once, so that `tail -f` in another terminal watches the card.
    bench->card_.SetFaultListener([card](const sim::Fault& fault) {
      if (card->log_) {
        std::fprintf(card->log_.get(), "%s  %s\n", bench_detail::TimeOfDay().c_str(),
                     sim::FaultLogLine(fault).c_str());
        std::fflush(card->log_.get());
      }
      card->Publish();
    });
    bench->card_.SetWrittenListener([card](int) { card->Publish(); });
    // What an end signal tells: set before the program runs, read only there.
    bench_detail::card = &bench->card_;
    bench_detail::final_latches = bench->final_latches_ ? bench->final_latches_->c_str() : nullptr;
    bench_detail::end_report = &bench->report_;
    return bench;
  }

  ~BenchCard() {
    card_.SetLinesListener(nullptr);
    card_.SetFaultListener(nullptr);
    card_.SetWrittenListener(nullptr);
  }
  BenchCard(const BenchCard&) = delete;
  BenchCard& operator=(const BenchCard&) = delete;

  sim::SimCard& card() { return card_; }
  // What the program drives: the card, through the port log when there is one.
  Ports& ports() { return port_log_ ? static_cast<Ports&>(*port_log_) : card_; }
  // What an end signal must run once the card is idle (async-signal-safe).
  static void AtSignal() { bench_detail::AtSignal(); }

  // Once the program has ended and the terminal is given back: writes the final latches,
  // completes the port log and the trace, and tells the faults, one line per kind, and the
  // images written, unless an end signal or a lost terminal told them already. Gives back
  // `exit_code`, or 1 in place of 0 when an output file or a chip image failed.
  int Finish(int exit_code) {
    if (final_latches_ && !WriteFinalLatches(final_latches_->c_str(), card_.latch_a(),
                                             card_.latch_b(), card_.latch_c())) {
      std::fprintf(stderr, "%s: cannot write the final latches to '%s'\n", program_,
                   final_latches_->c_str());
      if (exit_code == 0) exit_code = 1;
    }
    port_log_.reset();
    card_.SetLinesListener(nullptr);
    if (trace_file_.is_open() && !trace_file_.flush()) {
      std::fprintf(stderr, "%s: --trace: cannot write the trace\n", program_);
      if (exit_code == 0) exit_code = 1;
    }
    Publish();
    report_.Tell();
    // A broken image fails the run.
    if ((card_.HasFault(sim::FaultKind::kImageUnreadable) ||
         card_.HasFault(sim::FaultKind::kImageNotSaved)) &&
        exit_code == 0) {
      exit_code = 1;
    }
    return exit_code;
  }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  BenchCard(const char* program, const sim::BenchOptions& options, Clock& clock)
      : program_(program),
        card_(clock),
        final_latches_(options.final_latches ? std::optional(options.final_latches->string())
                                             : std::nullopt) {
    sim::SetUpBench(card_, options);
  }

  void Publish() { report_.Publish(bench_detail::EndReportText(program_, card_)); }

  const char* program_;
  // The fault log and the trace outlive the card, whose end may still record a failed image.
  std::unique_ptr<std::FILE, FileCloser> log_;
  std::ofstream trace_file_;
  std::optional<sim::VcdTrace> trace_;
  bench_detail::EndReport report_;
  sim::SimCard card_;
  std::unique_ptr<sim::PortLog> port_log_;
  // The --final-latches file, if any; const, as an end signal finds its name through
  // bench_detail::final_latches.
  const std::optional<std::string> final_latches_;
};

}  // namespace kavor::app
