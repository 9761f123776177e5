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
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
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
// a signal: made in full into the buffer not on show, which then takes the other's place in
// one step, so that a handler always finds a whole text. Made by hand, with nothing
// allocated, so that the signal path makes them afresh too.
struct EndReport {
  static constexpr size_t kSize = 16384;
  const char* program = "";
  std::array<std::array<char, kSize>, 2> texts{};
  std::array<size_t, 2> lengths{};
  std::atomic<int> shown{0};
  std::atomic<bool> told{false};

  // Whole lines only, as many as fit. Async-signal-safe while no access of the card runs.
  void Publish(const sim::SimCard& card) noexcept {
    const int next = 1 - shown.load();
    std::array<char, kSize>& text = texts[static_cast<size_t>(next)];
    sim::Text out(text.data(), text.size());
    char prefix[64];
    sim::Text named(prefix, sizeof prefix);
    named.Add(program).Add(": ");
    sim::AddEndReport(out, named.view(), card);
    lengths[static_cast<size_t>(next)] = out.size();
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

inline void AtSignal() {
  const int saved_errno = errno;
  if (final_latches != nullptr) {
    WriteFinalLatches(final_latches, card->latch_a(), card->latch_b(), card->latch_c());
  }
  // The card is idle by now; the terminal is given back first, so that the lines are not
  // lost with the program's screen. The report takes in what the idle writes did, unless a
  // crash broke into an access of the card: then it is the one made last.
  RestoreTerminalNow();
  if (!card->busy()) end_report->Publish(*card);
  end_report->Tell();
  errno = saved_errno;
}

// Opens FILE for appending (or, without `append`, empties it) without ever blocking on it (a
// FIFO or device swapped in since the options were checked is refused), not to be inherited
// by a program the bench runs. The descriptor, or -1 with errno.
inline int OpenOutput(const std::string& path, bool append) {
  const int fd = open(
      path.c_str(),
      O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = ENOTSUP;
    return -1;
  }
  return fd;
}

// The time of day for a log that several runs append to (the card's own time starts again at
// each run), made by hand from the wall clock and the zone's offset from UTC as it was last
// looked up (outside a signal handler, where the zone may be read).
struct TimeOfDay {
  std::atomic<int64_t> utc_offset_s{0};

  void LookUpOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) utc_offset_s.store(local.tm_gmtoff);
  }
  // "2024-05-01 13:02:59". Async-signal-safe.
  void Add(sim::Text& out) const noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = now.tv_sec + utc_offset_s.load();
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t of_day = seconds - days * 86400;
    // The civil date of a count of days since 1970-01-01 (H. Hinnant's days_from_civil,
    // inverted).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t day_of_era = z - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    const auto two = [&out](int64_t value) {
      out.Add(static_cast<char>('0' + value / 10 % 10)).Add(static_cast<char>('0' + value % 10));
    };
    out.Decimal(year).Add('-');
    two(month);
    out.Add('-');
    two(day);
    out.Add(' ');
    two(of_day / 3600);
    out.Add(':');
    two(of_day / 60 % 60);
    out.Add(':');
    two(of_day % 60);
  }
};

// A stream buffer that writes to a file descriptor of its own, closing it at the end (the
// trace, opened close-on-exec).
class FileOutput : public std::streambuf {
 public:
  explicit FileOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  ~FileOutput() override {
    sync();
    close(fd_);
  }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

 protected:
  int_type overflow(int_type ch) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const size_t length = static_cast<size_t>(pptr() - pbase());
    const Transfer written = WholeTransfer(
        length, [&](size_t done) { return write(fd_, pbase() + done, length - done); });
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (written.error != 0 || written.done < length) failed_ = true;
    return !failed_;
  }

  int fd_;
  bool failed_ = false;
  std::array<char, 64 * 1024> buffer_;
};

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
      bench->log_ = bench_detail::OpenOutput(options.log->string(), true);
      if (bench->log_ < 0) {
        return Failure::FromErrno("--log: cannot append to '" + options.log->string() + "'");
      }
      bench->time_of_day_.LookUpOffset();
    }
    if (options.trace) {
      const int fd = bench_detail::OpenOutput(options.trace->string(), false);
      if (fd < 0)
        return Failure::FromErrno("--trace: cannot write '" + options.trace->string() + "'");
      bench->trace_output_ = std::make_unique<bench_detail::FileOutput>(fd);
      bench->trace_file_ = std::make_unique<std::ostream>(bench->trace_output_.get());
      bench->trace_.emplace(*bench->trace_file_);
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
    // Each fault at once, so that `tail -f` in another terminal watches the card: one line
    // made by hand and written whole, at a signal too.
    bench->card_.SetFaultListener(
        [card](const sim::Fault& fault) {
          if (card->log_ >= 0) card->Log(fault);
          card->Publish();
        },
        /*safe_at_signal=*/true);
    bench->card_.SetWrittenListener([card](int) { card->Publish(); });
    // What an end signal tells: set before the program runs, read only there.
    bench_detail::card = &bench->card_;
    bench_detail::final_latches = bench->final_latches_ ? bench->final_latches_->c_str() : nullptr;
    bench_detail::end_report = &bench->report_;
    bench->report_.program = program;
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
    if (trace_file_ && !trace_file_->flush()) {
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
  BenchCard(const char* program, const sim::BenchOptions& options, Clock& clock)
      : program_(program),
        card_(clock),
        final_latches_(options.final_latches ? std::optional(options.final_latches->string())
                                             : std::nullopt) {
    sim::SetUpBench(card_, options);
  }

  void Publish() { report_.Publish(card_); }

  // The fault's line in the --log file. Async-signal-safe; the zone's offset is looked up
  // again in an access of the card (never at a signal, whose writes come outside one).
  void Log(const sim::Fault& fault) {
    if (card_.busy()) time_of_day_.LookUpOffset();
    char line[1024];
    sim::Text out(line, sizeof line - 1);
    time_of_day_.Add(out);
    out.Add("  ");
    sim::AddFaultLogLine(out, fault);
    const size_t length = out.size();
    line[length] = '\n';
    WholeTransfer(length + 1,
                  [&](size_t done) { return write(log_, line + done, length + 1 - done); });
  }

  const char* program_;
  // The fault log and the trace outlive the card, whose end may still record a failed image.
  struct LogCloser {
    int& fd;
    ~LogCloser() {
      if (fd >= 0) close(fd);
    }
  };
  int log_ = -1;
  LogCloser log_closer_{log_};
  bench_detail::TimeOfDay time_of_day_;
  std::unique_ptr<bench_detail::FileOutput> trace_output_;
  std::unique_ptr<std::ostream> trace_file_;
  std::optional<sim::VcdTrace> trace_;
  bench_detail::EndReport report_;
  sim::SimCard card_;
  std::unique_ptr<sim::PortLog> port_log_;
  // The --final-latches file, if any; const, as an end signal finds its name through
  // bench_detail::final_latches.
  const std::optional<std::string> final_latches_;
};

}  // namespace kavor::app
