// The simulated card of a bench program (a -sim program or the port trap) with what the bench
// options add to it: its sockets and faults as the options describe them, every fault appended
// to the --log file as it happens, every port access in the --port-log file, and at the end
// the final latches, the chip images written back and the summary of the faults.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/final_latches.h"
#include "hardware/clock.h"
#include "hardware/ports.h"
#include "sim/bench_options.h"
#include "sim/fault_report.h"
#include "sim/port_log.h"
#include "sim/sim_card.h"
#include "system/result.h"

namespace kavor::app {

class BenchCard {
 public:
  // The card on `clock`, which must outlive it; a log that cannot be opened is a failure.
  static Result<std::unique_ptr<BenchCard>> Open(const sim::BenchOptions& options, Clock& clock) {
    std::unique_ptr<BenchCard> bench(new BenchCard(options, clock));
    if (options.log) {
      bench->log_.reset(std::fopen(options.log->c_str(), "a"));
      if (!bench->log_) {
        return Failure::FromErrno("--log: cannot append to '" + options.log->string() + "'");
      }
      // Each fault at once, so that `tail -f` in another terminal watches the card.
      bench->card_.SetFaultListener([file = bench->log_.get()](const sim::Fault& fault) {
        std::fprintf(file, "%s  %s\n", TimeOfDay().c_str(), sim::FaultLogLine(fault).c_str());
        std::fflush(file);
      });
    }
    if (options.port_log) {
      Result<std::unique_ptr<sim::PortLog>> port_log =
          sim::PortLog::Open(*options.port_log, bench->card_);
      if (!port_log) return port_log.failure();
      bench->port_log_ = std::move(*port_log);
    }
    return bench;
  }

  sim::SimCard& card() { return card_; }
  // What the program drives: the card, through the port log when there is one.
  Ports& ports() { return port_log_ ? static_cast<Ports&>(*port_log_) : card_; }

  // Once the program has ended and the terminal is given back: writes the final latches,
  // completes the port log, writes the programmed chips back and tells the faults on standard
  // error, one line per kind. Gives back `exit_code`, or 1 in place of 0 when the final
  // latches or a chip image could not be written.
  int Finish(const char* program, int exit_code) {
    if (final_latches_ && !WriteFinalLatches(final_latches_->c_str(), card_.latch_a(),
                                             card_.latch_b(), card_.latch_c())) {
      std::fprintf(stderr, "%s: cannot write the final latches to '%s'\n", program,
                   final_latches_->c_str());
      if (exit_code == 0) exit_code = 1;
    }
    port_log_.reset();
    card_.Flush();
    for (const std::string& line : sim::FaultSummary(card_)) {
      std::fprintf(stderr, "%s: %s\n", program, line.c_str());
    }
    if (card_.HasFault(sim::FaultKind::kImageNotSaved) && exit_code == 0) exit_code = 1;
    return exit_code;
  }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  BenchCard(const sim::BenchOptions& options, Clock& clock)
      : card_(clock), final_latches_(options.final_latches) {
    sim::SetUpBench(card_, options);
  }

  // The wall clock's time of day, for a log that several runs append to (the card's own time
  // starts again at each run).
  static std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local) != nullptr) {
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
  }

  // The fault log outlives the card, whose end may still record a failed image.
  std::unique_ptr<std::FILE, FileCloser> log_;
  sim::SimCard card_;
  std::unique_ptr<sim::PortLog> port_log_;
  std::optional<std::filesystem::path> final_latches_;
};

}  // namespace kavor::app
