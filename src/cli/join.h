// kavor join: the files of a wide board's chips, one lane each, woven into one image (what
// verify's and write's --split takes apart, as srec_cat's -unsplit), written as read's -o writes
// its file, and a report of the lanes, the image's addresses and its sums. Needs no card.
#pragma once

#include <cstdint>

#include "cli/request.h"
#include "cli/run.h"

namespace kavor::cli {

// The most bytes a joined image may span, from its lowest address to its highest: 128 chips of
// the largest type.
inline constexpr uint64_t kMostJoinedBytes = uint64_t{16} << 20;

// Joins the request's files into its output (-o; "-": standard output, the report then on
// `err`) and reports; the exit status. Each file is read as verify reads its file without
// --format (by its name, else its content: Intel HEX, S-records or raw); lane k's byte at
// address a lands at (a / W) * N * W + a % W + k * W. Refused before anything is written (2,
// or 3 for a file that cannot be read or an output that cannot be made): a file empty, without
// data, beginning as a load file but none, a raw one past 16 MiB, files of different address
// spans without -s, an output that is one of the files, a joined image past FFFFFFFFh or
// spanning more than kMostJoinedBytes.
int JoinFiles(const Request& request, Streams& io);

}  // namespace kavor::cli
