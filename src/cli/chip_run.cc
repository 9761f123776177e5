#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "buffer/walk.h"
#include "card/card.h"
#include "card/end_idle.h"
#include "card/registers.h"
#include "card/type_config.h"
#include "cli/figures.h"
#include "cli/identify_run.h"
#include "cli/image_files.h"
#include "cli/outcome.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/run.h"
#include "cli/tray.h"
#include "cli/type_names.h"
#include "engine/passes.h"
#include "formats/address_text.h"
#include "formats/file_formats.h"
#include "formats/image.h"
#include "formats/write_file.h"
#include "system/byte_file.h"
#include "system/pc_memory.h"
#include "types/catalogue.h"

namespace kavor::cli {

namespace {

// The run's observer: progress on the bar, the stop request from the source, the differences
// of a check into each socket's comparison, each programmed byte into the histogram. The
// programming's progress is the bytes pulsed (those other than FFh), the others' the bytes
// of every pass so far.
class RunObserver : public PassObserver {
 public:
  RunObserver(ProgressBar& bar, StopSource stop, int32_t first)
      : bar_(bar), stop_(stop), first_(first) {}

  // A gang check of `range_bytes` per socket: each difference is counted into its socket's
  // comparison; the bar runs over the gang.
  void Check(std::vector<SocketOutcome>& sockets, int32_t range_bytes) {
    sockets_ = &sockets;
    program_ = nullptr;
    done_before_ = 0;
    range_bytes_ = range_bytes;
  }
  void Program(ProgramOutcome& program) {
    sockets_ = nullptr;
    program_ = &program;
    done_before_ = 0;
    programmed_ = 0;
  }
  void Read(int read_before, int32_t range_bytes) {
    sockets_ = nullptr;
    program_ = nullptr;
    done_before_ = static_cast<int64_t>(read_before) * range_bytes;
  }

  bool StopRequested() override { return stop_ != nullptr && stop_(); }
  void OnByte(int32_t address) override {
    if (program_ != nullptr) return;
    const int64_t done = done_before_ + (address - first_) + 1;
    if ((done & 0xFF) == 0) bar_.Step(done);
  }
  void OnDifference(int socket, int32_t address, uint8_t expected, uint8_t read) override {
    if (sockets_ == nullptr) return;
    CountDifference((*sockets_)[static_cast<size_t>(socket)].comparison,
                    static_cast<uint32_t>(address), expected, read);
  }
  void OnSocketChecked(const SocketResult&) override { done_before_ += range_bytes_; }
  void OnByteProgrammed(int32_t address, int trial_pulses, bool took) override {
    if (program_ == nullptr) return;
    bar_.Step(++programmed_);
    if (took) {
      program_->histogram.RecordTook(trial_pulses);
    } else {
      program_->histogram.RecordNeverTook();
      program_->never_took.push_back(address);
    }
  }

 private:
  ProgressBar& bar_;
  StopSource stop_;
  int32_t first_;
  std::vector<SocketOutcome>* sockets_ = nullptr;
  ProgramOutcome* program_ = nullptr;
  int64_t done_before_ = 0;
  int32_t range_bytes_ = 0;
  int64_t programmed_ = 0;
};

// The bytes a program pass pulses: those other than FFh.
int64_t BytesToProgram(const std::vector<uint8_t>& image) {
  return std::count_if(image.begin(), image.end(), [](uint8_t byte) { return byte != 0xFF; });
}

// One run of a command on the card set up for the job's type.
class ChipRun {
 public:
  ChipRun(Context& c, const Request& r, const ChipJob& job, Streams& io, StopSource stop)
      : c_(c),
        r_(r),
        type_(*FindType(TypeIndexForKey(static_cast<uint8_t>(job.key)))),
        pass_(PassOf(r, job)),
        to_program_(BytesToProgram(job.image)),
        file_bytes_(job.file_bytes),
        bar_(io.err, io.progress_shown),
        observer_(bar_, stop, pass_.first) {}

  RunOutcome Run() {
    RunOutcome outcome;
    outcome.command = r_.command;
    outcome.type = TypeNameOf(type_.index);
    outcome.range = {pass_.first, pass_.last};
    outcome.file_bytes = file_bytes_;
    switch (r_.command) {
      case Command::kRead:
      case Command::kIdentify:
        outcome.read = ReadChip(outcome);
        break;
      case Command::kBlank:
        Check("blank check", std::nullopt, outcome.blank, outcome);
        break;
      case Command::kVerify:
        Check("verify", pass_.buffer_start, outcome.verify, outcome);
        break;
      case Command::kWrite:
        Write(outcome);
        break;
      case Command::kTypes:
      case Command::kJoin:
        break;
    }
    return outcome;
  }

 private:
  // The engine's job of the request: the range, the buffer at the same addresses, the gang,
  // the speed.
  static PassJob PassOf(const Request& r, const ChipJob& job) {
    return {.first = job.range.first,
            .last = job.range.last,
            .buffer_start = job.range.first,
            .gang = r.Sockets(),
            .speed = r.fast ? kFastSpeed : kNormalSpeed};
  }

  int32_t RangeBytes() const { return pass_.last - pass_.first + 1; }

  // Notes that a stop request ended the pass `label` before `address`.
  void Stopped(const std::string& label, int32_t address, RunOutcome& outcome) const {
    outcome.stopped = true;
    outcome.stopped_in = label;
    outcome.stopped_at = address;
  }

  // Checks the gang against the buffer from `buffer_start`, or against FFh: the differences of
  // each socket checked to the end are its comparison. How the gang's check ended.
  CheckResult Check(const std::string& label, std::optional<int32_t> buffer_start,
                    std::vector<SocketOutcome>& sockets, RunOutcome& outcome) {
    SocketOutcome fresh;
    if (r_.all_differences) fresh.comparison.keep = SIZE_MAX;
    sockets.assign(static_cast<size_t>(pass_.gang), fresh);
    observer_.Check(sockets, RangeBytes());
    bar_.Begin(label, static_cast<int64_t>(RangeBytes()) * pass_.gang);
    const CheckResult end = CheckGang(c_, pass_, buffer_start, observer_);
    bar_.End();
    if (!end.completed) Stopped(label, end.sockets.back().next_address, outcome);
    // The differences of the socket a stop cut short do not count; those after it were not read.
    for (int i = 0; i < pass_.gang; ++i) {
      SocketOutcome& socket = sockets[static_cast<size_t>(i)];
      socket.socket = i + 1;
      socket.checked = static_cast<size_t>(i) < end.sockets.size() &&
                       end.sockets[static_cast<size_t>(i)].checked;
      if (!socket.checked) socket.comparison = fresh.comparison;
    }
    return end;
  }

  void Write(RunOutcome& outcome) {
    if (!r_.no_blank_check) {
      const CheckResult blank = Check("blank check", std::nullopt, outcome.blank, outcome);
      // A stop ends the run; nothing is programmed on a gang that is not blank.
      if (!blank.completed || !blank.all_ok) return;
    }
    ProgramOutcome& program = outcome.program.emplace();
    observer_.Program(program);
    program.bytes = to_program_;
    bar_.Begin("programming", to_program_);
    const int64_t start_ns = c_.clock.NowNs();
    const ProgramResult programmed = ProgramRange(c_, pass_, observer_);
    program.end = programmed.end;
    program.seconds = static_cast<double>(c_.clock.NowNs() - start_ns) / 1e9;
    bar_.End();
    if (program.end == ProgramEnd::kStopped) {
      return Stopped("programming", programmed.next_address, outcome);
    }
    Check("verify", pass_.buffer_start, outcome.verify, outcome);
  }

  ReadOutcome ReadChip(RunOutcome& outcome) {
    ReadOutcome read;
    read.reads = r_.repeat;
    std::vector<std::vector<uint8_t>> readings;
    bar_.Begin("read", static_cast<int64_t>(RangeBytes()) * r_.repeat);
    for (int n = 0; n < r_.repeat && !outcome.stopped; ++n) {
      observer_.Read(n, RangeBytes());
      const ReadResult pass = ReadRange(c_, pass_, observer_);
      if (!pass.completed) Stopped("read", pass.next_address, outcome);
      std::vector<uint8_t>& bytes = readings.emplace_back();
      for (int32_t a = 0; a < pass.next_address - pass_.first; ++a) {
        bytes.push_back(c_.memory.buffer().Get(pass_.buffer_start + a));
      }
    }
    bar_.End();
    read.completed = !outcome.stopped;
    Majority(readings, pass_.first, read);
    return read;
  }

  Context& c_;
  const Request& r_;
  const EpromType& type_;
  const PassJob pass_;
  const int64_t to_program_;
  const std::optional<uint64_t> file_bytes_;
  ProgressBar bar_;
  RunObserver observer_;
};

// The file's bytes of the range (verify's and write's, none for the others) into the buffer at
// the range's addresses. Only a read writes the buffer, and a read has one run, so once serves
// every gang.
void PutIntoBuffer(Context& c, int32_t first, const std::vector<uint8_t>& image) {
  MemoryBuffer& buffer = c.memory.buffer();
  for (size_t i = 0; i < image.size(); ++i) {
    buffer.Set(first + static_cast<int32_t>(i), image[i]);
  }
}

// Read's bytes into its output file, or onto standard output for "-": a failure's message,
// or nothing.
std::optional<std::string> SaveRead(const std::string& output, const ChipJob& job,
                                    const std::vector<uint8_t>& bytes, Streams& io) {
  if (output != kStandardOutputName) {
    return SaveRangeImage(output, job.output_format, job.range.first, bytes);
  }
  Image image;
  if (const Status added = image.Add(static_cast<uint32_t>(job.range.first), bytes); !added) {
    return added.message();
  }
  return WriteToStandardOutput(image, job.output_format, io);
}

// Whether the report went out whole; a report that did not is a failure of the output.
bool ReportWent(const Request& r, Streams& io) {
  if (r.output == kStandardOutputName) return true;  // the report went to standard error
  return OutputWent(io.out, io, "the report to standard output");
}

// The tray's end (its summary) and the exit status: a failure of the output when the summary
// or the last report did not go out, unless a stop ended the run.
int Finished(Tray& tray, std::optional<int> forced, const Request& r, Streams& io) {
  const int exit_code = tray.Finish(forced);
  if (!ReportWent(r, io) && exit_code != kExitStopped) return kExitFailure;
  return exit_code;
}

// The runs of a request, one per gang with --tray: each reported, and the exit status.
int RunTray(Context& c, const Request& r, const ChipJob& job, Streams& io, StopSource stop) {
  Tray tray(io, r);
  for (;;) {
    ChipRun run(c, r, job, io, stop);
    RunOutcome outcome = run.Run();
    if (r.command == Command::kRead && r.output && !outcome.stopped) {
      if (std::optional<std::string> failed = SaveRead(*r.output, job, outcome.read->bytes, io)) {
        outcome.failure = *failed;
      }
    }
    if (job.lists && outcome.read && outcome.read->completed) {
      outcome.lists = job.lists;
      outcome.identified =
          Identification(outcome.read->bytes, static_cast<uint64_t>(job.range.first), *job.lists);
    }
    Report(outcome, r, io);
    tray.Count(outcome);
    if (outcome.stopped) return Finished(tray, kExitStopped, r, io);
    if (outcome.failure) return Finished(tray, kExitFailure, r, io);
    if (!ReportWent(r, io)) return tray.Finish(kExitFailure);
    if (!r.tray || !tray.AskForNextGang()) break;
  }
  // Ctrl-C at the tray's prompt ends the tray as it ends a run.
  return Finished(tray, stop != nullptr && stop() ? std::optional<int>(kExitStopped) : std::nullopt,
                  r, io);
}

}  // namespace

std::optional<std::string> WriteToStandardOutput(const Image& image, OutputFormat format,
                                                 Streams& io) {
  const Result<std::vector<uint8_t>> rendered = RenderImage(image, format);
  if (!rendered.ok()) return "standard output: " + rendered.message();
  io.out.write(reinterpret_cast<const char*>(rendered->data()),
               static_cast<std::streamsize>(rendered->size()));
  io.out.flush();
  if (!io.out.good()) return "standard output: cannot write: " + std::string(std::strerror(errno));
  return std::nullopt;
}

bool OutputWent(std::ostream& out, Streams& io, const std::string& what) {
  if (out.good()) out.flush();
  if (out.good()) return true;
  const int error = errno;
  io.err << io.program << ": cannot write " << what;
  if (error != 0) io.err << ": " << std::strerror(error);
  io.err << "\n" << std::flush;
  return false;
}

PreparedJob PrepareChipJob(const Request& r, Streams& io,
                           const romlists::ListEnvironment& environment) {
  const std::optional<char> key = TypeKeyOf(r.type);
  if (!key) {
    io.err << io.program << ": unknown type '" << r.type << "' (" << io.program
           << " types lists them)\n";
    return {std::nullopt, kExitUsage};
  }
  const int32_t top = TypeTopOf(*key);
  const AddressRange range = r.range.value_or(AddressRange{0, top});
  if (range.last > top) {
    io.err << io.program << ": the range " << AddressText(static_cast<uint32_t>(range.first)) << "-"
           << AddressText(static_cast<uint32_t>(range.last)) << " passes the chip's last address "
           << AddressText(static_cast<uint32_t>(top)) << "\n";
    return {std::nullopt, kExitUsage};
  }
  ChipJob job;
  job.key = *key;
  job.range = range;
  // read's output file: in the format --format names, else in the one its name asks for.
  if (r.output) job.output_format = OutputFormatForPath(*r.output);
  if (r.format) {
    const std::optional<OutputFormat> output = OutputFormatNamed(*r.format);
    const bool known =
        r.command == Command::kRead ? output.has_value() : InputFormatNamed(*r.format).has_value();
    if (!known) {
      io.err << io.program << ": --format " << *r.format << ": no such format (see " << io.program
             << " --help)\n";
      return {std::nullopt, kExitUsage};
    }
    if (r.command == Command::kRead) job.output_format = *output;
  }
  // The output file is checked before the card reads anything into it; it is made after.
  if (r.command == Command::kRead && r.output && *r.output != kStandardOutputName) {
    if (const Status usable = CheckOutputFile(*r.output); !usable) {
      io.err << io.program << ": -o: " << usable.message() << "\n";
      return {std::nullopt, kExitFailure};
    }
  }
  if (r.identify) {
    ListsLoad loaded = LoadLists(r, environment, io);
    if (!loaded.lists) return {std::nullopt, loaded.exit_code};
    job.lists = std::move(loaded.lists);
  }
  if (r.command == Command::kVerify || r.command == Command::kWrite) {
    RangeImage loaded = LoadRangeImage(r, range, top);
    if (loaded.refusal) {
      io.err << io.program << ": " << loaded.refusal->message << "\n";
      return {std::nullopt, loaded.refusal->exit_code};
    }
    job.image = std::move(loaded.bytes);
    job.file_bytes = loaded.file_bytes;
  }
  return {std::move(job), kExitOk};
}

int RunChipCommand(Context& c, const Request& r, Streams& io, StopSource stop) {
  const PreparedJob prepared = PrepareChipJob(r, io);
  if (!prepared.job) return prepared.exit_code;
  return RunChipJob(c, r, *prepared.job, io, stop);
}

int RunChipJob(Context& c, const Request& r, const ChipJob& job, Streams& io, StopSource stop) {
  InitCard(c);
  if (!CardAnswers(c)) {
    io.err << io.program << ": the card does not answer at the I/O ports 390h-398h\n";
    return kExitFailure;
  }
  return RunOnBroughtUpCard(c, r, job, io, stop);
}

int RunOnBroughtUpCard(Context& c, const Request& r, const ChipJob& job, Streams& io,
                       StopSource stop) {
  ApplyType(c, *FindType(TypeIndexForKey(static_cast<uint8_t>(job.key))));
  // Buffer address = EPROM address: every chip fits the buffer.
  PutIntoBuffer(c, job.range.first, job.image);

  const int exit_code = RunTray(c, r, job, io, stop);
  LeaveCardIdle(c);
  return exit_code;
}

}  // namespace kavor::cli
