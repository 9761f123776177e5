#include "cli/join.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/figures.h"
#include "formats/address_text.h"
#include "formats/file_formats.h"
#include "formats/image.h"
#include "formats/lanes.h"
#include "formats/read_file.h"
#include "formats/write_file.h"
#include "system/byte_file.h"
#include "system/file_identity.h"
#include "system/path_text.h"

namespace kavor::cli {
namespace {

using nlohmann::json;

constexpr uint64_t kLastJoinedAddress = 0xFFFFFFFF;

// One file of the join, as read: lane `lane` of the image.
struct LaneFile {
  std::string path;
  std::string format;  // the name it was read in
  Image image;
};

// Why a join cannot be done, told on the complaints' stream, and its exit status.
struct JoinFault {
  std::string message;
  int exit_code = kExitUsage;
};

// The output's format: --format's, else the one its name asks for (raw for standard output).
std::optional<JoinFault> ChooseOutputFormat(const Request& r, const Streams& io,
                                            OutputFormat& format) {
  format = OutputFormatForPath(*r.output);
  if (!r.format) return std::nullopt;
  const std::optional<OutputFormat> named = OutputFormatNamed(*r.format);
  if (!named) {
    return JoinFault{"--format " + *r.format + ": no such format (see " + io.program + " --help)"};
  }
  format = *named;
  return std::nullopt;
}

// The output is none of the files, under any name (a link, a second hard link, a way through
// ".."), and can be written: checked before any file is read.
std::optional<JoinFault> CheckJoinOutput(const Request& r) {
  const std::string& output = *r.output;
  if (output == kStandardOutputName) return std::nullopt;
  if (const Result<FileIdentity> target = IdentityOf(output)) {
    for (size_t k = 0; k < r.files.size(); ++k) {
      if (r.files[k] == kStandardInputName) continue;
      const Result<FileIdentity> input = IdentityOf(r.files[k]);
      if (input && input->below.empty() && *input == *target) {
        std::string fault = "-o: " + Quoted(output) + " is the file of lane " + std::to_string(k);
        if (r.files[k] != output) fault += ", " + Quoted(r.files[k]);
        return JoinFault{fault};
      }
    }
  }
  if (const Status usable = CheckOutputFile(output); !usable) {
    return JoinFault{"-o: " + usable.message(), kExitFailure};
  }
  return std::nullopt;
}

// A file read as a lane: by its name, else by its content, whole; one without data, one that
// begins as a load file but is none, and a raw one past the load files' limit are refused.
std::optional<JoinFault> ReadLaneFile(const std::string& path, LaneFile& lane) {
  const std::string title = FileTitle(path);
  Result<ImageFile> file = ReadImageFile(path, ReadRules{});
  if (!file) {
    return JoinFault{file.message(), file.failure().error_number != 0 ? kExitFailure : kExitUsage};
  }
  if (file->format == kRawFormat) {
    if (!file->not_a_load_file.empty()) {
      return JoinFault{title + ": begins as a load file but is none: " + file->not_a_load_file};
    }
    if (file->raw_length == 0) return JoinFault{title + ": empty"};
    if (!file->raw_length || *file->raw_length > file->image.byte_count()) {
      return JoinFault{title + ": a raw file of more than " + std::to_string(kLoadFileLimit >> 20) +
                       " MiB, larger than a lane can be"};
    }
  } else if (file->image.empty()) {
    return JoinFault{title + ": no data in it"};
  }
  lane = {path, std::move(file->format), std::move(file->image)};
  return std::nullopt;
}

std::string LaneSpanText(const LaneFile& lane, size_t k) {
  return "lane " + std::to_string(k) + " (" + FileTitle(lane.path) + ") holds " +
         SpanText(lane.image.lowest(), lane.image.highest()) + ", " +
         BytesText(uint64_t{lane.image.highest()} - lane.image.lowest() + 1);
}

// Lanes of one span of addresses, unless -s lets them differ; every lane's bytes within 32 bits
// once joined, and the joined image's span within kMostJoinedBytes, before it is made.
std::optional<JoinFault> CheckLaneSpans(const std::vector<LaneFile>& lanes, const Request& r) {
  const Image& first = lanes.front().image;
  for (size_t k = 1; k < lanes.size() && !r.size_mismatch_ok; ++k) {
    const Image& image = lanes[k].image;
    if (image.lowest() != first.lowest() || image.highest() != first.highest()) {
      return JoinFault{"the lanes differ in size: " + LaneSpanText(lanes.front(), 0) + "; " +
                       LaneSpanText(lanes[k], k) + " (-s: the rest of a shorter lane is a gap)"};
    }
  }
  const uint32_t count = static_cast<uint32_t>(lanes.size());
  uint64_t lowest = kLastJoinedAddress;
  uint64_t highest = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const LaneSplit lane{count, k, static_cast<uint32_t>(r.width)};
    const uint32_t last = lanes[k].image.highest();
    const uint64_t joined = JoinedAddress(last, lane);
    if (joined > kLastJoinedAddress) {
      return JoinFault{FileTitle(lanes[k].path) + ": lane " + std::to_string(k) + "'s data at " +
                       AddressText(last) + " goes to " + AddressText(joined) + " joined, past " +
                       AddressText(kLastJoinedAddress)};
    }
    lowest = std::min(lowest, JoinedAddress(lanes[k].image.lowest(), lane));
    highest = std::max(highest, joined);
  }
  if (highest - lowest + 1 > kMostJoinedBytes) {
    return JoinFault{"the joined image would span " + SpanText(lowest, highest) + ", " +
                     BytesText(highest - lowest + 1) + ", more than a join makes (" +
                     std::to_string(kMostJoinedBytes >> 20) + " MiB)"};
  }
  return std::nullopt;
}

// The joined image into the output file, or onto standard output for "-": a failure's
// message, or nothing.
std::optional<std::string> WriteJoined(const std::string& output, const Image& image,
                                       OutputFormat format, Streams& io) {
  if (output != kStandardOutputName) {
    if (const Status written = WriteImageFile(output, image, format); !written) {
      return written.message();
    }
    return std::nullopt;
  }
  return WriteToStandardOutput(image, format, io);
}

// What the report tells of a join.
struct JoinResult {
  const std::vector<LaneFile>& lanes;
  const Image& joined;
  OutputFormat format;
  ReadSums sums;  // of the image from its lowest address to its highest, gaps FFh
  std::optional<std::string> failure;
};

json JoinJson(const Request& r, const JoinResult& result) {
  json files = json::array();
  for (size_t k = 0; k < result.lanes.size(); ++k) {
    const Image& image = result.lanes[k].image;
    files.push_back({{"file", result.lanes[k].path},
                     {"lane", k},
                     {"format", result.lanes[k].format},
                     {"range", {image.lowest(), image.highest()}},
                     {"bytes", image.byte_count()}});
  }
  const Image& joined = result.joined;
  return {{"command", CommandName(Command::kJoin)},
          {"ok", !result.failure},
          {"failure", result.failure ? json(*result.failure) : json(nullptr)},
          {"lanes", result.lanes.size()},
          {"width", r.width},
          {"files", files},
          {"output", *r.output},
          {"format", OutputFormatName(result.format)},
          {"range", {joined.lowest(), joined.highest()}},
          {"bytes", uint64_t{joined.highest()} - joined.lowest() + 1},
          {"file_bytes", joined.byte_count()},
          {"checksum", result.sums.checksum_value},
          {"crc32", result.sums.crc32_value},
          {"sha1", result.sums.sha1}};
}

// "joined 2 lanes, 1 byte wide, into bios.bin: 0000h-FFFFh, 65536 bytes; check sum ...".
void JoinText(const Request& r, const JoinResult& result, std::ostream& out) {
  const Image& joined = result.joined;
  const uint64_t span = uint64_t{joined.highest()} - joined.lowest() + 1;
  out << "joined " << result.lanes.size() << " lanes, " << BytesText(r.width) << " wide, into "
      << (*r.output == kStandardOutputName ? "standard output" : *r.output) << ": "
      << SpanText(joined.lowest(), joined.highest()) << ", " << BytesText(span);
  if (joined.byte_count() != span) {
    out << ", " << joined.byte_count() << " of them from the files (the sums take the gaps as FFh)";
  }
  out << "; check sum " << result.sums.checksum << "  crc32 " << result.sums.crc32 << "  sha1 "
      << result.sums.sha1 << "\n";
}

int Refused(const JoinFault& fault, Streams& io) {
  io.err << io.program << ": " << fault.message << "\n" << std::flush;
  return fault.exit_code;
}

}  // namespace

int JoinFiles(const Request& r, Streams& io) {
  OutputFormat format = OutputFormat::kRaw;
  if (std::optional<JoinFault> fault = ChooseOutputFormat(r, io, format))
    return Refused(*fault, io);
  if (std::optional<JoinFault> fault = CheckJoinOutput(r)) return Refused(*fault, io);
  std::vector<LaneFile> lanes(r.files.size());
  for (size_t k = 0; k < r.files.size(); ++k) {
    if (std::optional<JoinFault> fault = ReadLaneFile(r.files[k], lanes[k])) {
      return Refused(*fault, io);
    }
  }
  if (std::optional<JoinFault> fault = CheckLaneSpans(lanes, r)) return Refused(*fault, io);
  std::vector<Image> images;
  for (const LaneFile& lane : lanes) images.push_back(lane.image);
  Result<Image> joined = JoinLanes(images, static_cast<uint32_t>(r.width));
  if (!joined) return Refused({joined.message()}, io);
  const JoinResult result{lanes, *joined, format, SumsOf(RawBytes(*joined)),
                          WriteJoined(*r.output, *joined, format, io)};
  if (result.failure) io.err << io.program << ": " << *result.failure << "\n" << std::flush;
  // With the image on standard output, the report goes beside it on standard error.
  std::ostream& out = *r.output == kStandardOutputName ? io.err : io.out;
  if (r.json) {
    out << JoinJson(r, result).dump() << "\n" << std::flush;
  } else if (!r.quiet && !result.failure) {
    JoinText(r, result, out);
    out << std::flush;
  }
  if (result.failure) return kExitFailure;
  if (&out == &io.out && !OutputWent(io.out, io, "the report to standard output")) {
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kavor::cli
