// The terminal's output that never waits, on a pipe whose reader reads only when the test
// says (a terminal no longer read): nothing waits, a frame begun goes whole, then only the
// newest one, everything written goes once the reader reads; the end's wait, a failed write,
// and the terminal opened afresh without its shared mode changing.
#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// A pipe of the least capacity the system gives (a page): a frame of a few pages fills it.
struct SmallPipe {
  SmallPipe() {
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    EXPECT_GT(capacity, 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
  }
  ~SmallPipe() {
    if (ends[0] >= 0) close(ends[0]);
  }
  // The writing end, for a TerminalOutput to own.
  int TakeWritingEnd() { return ends[1]; }
  // What the pipe holds now.
  std::string Read() {
    std::string bytes;
    char chunk[4096];
    ssize_t count;
    while ((count = read(ends[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, count);
    return bytes;
  }
  int ends[2] = {-1, -1};
  int capacity = 0;
};

// The reader reads until the output has sent everything: what arrived.
std::string DrainAll(SmallPipe& pipe, TerminalOutput& output) {
  std::string arrived = pipe.Read();
  while (!output.Send()) arrived += pipe.Read();
  return arrived + pipe.Read();
}

struct Step {
  enum Kind { kOffer, kWrite, kDropQueuedFrame, kReaderReads } kind;
  std::string bytes;
};

TEST(TerminalOutputTest, AFrameBegunGoesWholeThenOnlyTheNewestAndEveryWrittenByte) {
  const std::string big_a(3 * 4096, 'a');  // more than the pipe holds: partly sent
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string arrives;
  };
  const std::vector<Case> cases{
      {"a frame the terminal takes at once", {{Step::kOffer, "A"}}, "A"},
      {"frames while one is partly out: it goes whole, then the newest",
       {{Step::kOffer, big_a}, {Step::kOffer, "B"}, {Step::kOffer, "C"}, {Step::kOffer, "D"}},
       big_a + "D"},
      {"a frame after the terminal took the last one goes too",
       {{Step::kOffer, big_a}, {Step::kReaderReads, ""}, {Step::kOffer, "B"}},
       big_a + "B"},
      {"bytes written all go, in order, after the frame begun",
       {{Step::kOffer, big_a}, {Step::kWrite, "x"}, {Step::kWrite, big_a}, {Step::kWrite, "y"}},
       big_a + "x" + big_a + "y"},
      {"a frame queued goes before the bytes written after it",
       {{Step::kOffer, big_a}, {Step::kOffer, "B"}, {Step::kWrite, "x"}, {Step::kOffer, "C"}},
       big_a + "Bx" + "C"},
      {"a frame dropped never goes, the one begun does",
       {{Step::kOffer, big_a}, {Step::kOffer, "B"}, {Step::kDropQueuedFrame, ""}},
       big_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallPipe pipe;
    TerminalOutput output(pipe.TakeWritingEnd());
    std::string arrived;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kOffer:
          output.Offer(step.bytes);
          break;
        case Step::kWrite:
          output.Write(step.bytes);
          break;
        case Step::kDropQueuedFrame:
          output.DropQueuedFrame();
          break;
        case Step::kReaderReads:
          arrived += DrainAll(pipe, output);
          break;
      }
    }
    // Nothing above waited on the reader, which has read only where a step said so.
    arrived += DrainAll(pipe, output);
    EXPECT_EQ(arrived, c.arrives);
    EXPECT_TRUE(output.Idle());
    EXPECT_EQ(output.error_number(), 0);
  }
}

TEST(TerminalOutputTest, WhatTheTerminalDoesNotTakeStaysQueuedAndNothingWaits) {
  SmallPipe pipe;
  TerminalOutput output(pipe.TakeWritingEnd());
  const std::string frame(2 * static_cast<size_t>(pipe.capacity), 'f');
  output.Offer(frame);
  EXPECT_FALSE(output.Idle());
  EXPECT_FALSE(output.Send());
  for (int i = 0; i < 1000; ++i) output.Offer("newer " + std::to_string(i));
  EXPECT_EQ(pipe.Read().size(), static_cast<size_t>(pipe.capacity));
  EXPECT_EQ(DrainAll(pipe, output), frame.substr(pipe.capacity) + "newer 999");
}

TEST(TerminalOutputTest, FinishWaitsWhileTheTerminalTakesBytes) {
  SmallPipe pipe;
  TerminalOutput output(pipe.TakeWritingEnd());
  std::string sent;
  for (int i = 0; i < 64; ++i) sent += std::string(1000, static_cast<char>('a' + i % 26));
  output.Write(sent);
  ASSERT_FALSE(output.Idle());
  std::string arrived;
  std::thread reader([&] {
    while (arrived.size() < sent.size()) arrived += pipe.Read();
  });
  EXPECT_TRUE(output.Finish());
  reader.join();
  EXPECT_EQ(arrived, sent);
}

TEST(TerminalOutputTest, FinishGivesUpOnATerminalThatTakesNothing) {
  SmallPipe pipe;
  TerminalOutput output(pipe.TakeWritingEnd());
  output.Write(std::string(2 * static_cast<size_t>(pipe.capacity), 'x'));
  EXPECT_FALSE(output.Finish(10));
  EXPECT_TRUE(output.Idle());
  pipe.Read();
  output.Write("after");  // a terminal read again takes what comes after
  EXPECT_TRUE(output.Finish(1000));
  EXPECT_EQ(pipe.Read(), "after");
}

TEST(TerminalOutputTest, AFailedWriteGivesItsBytesUp) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  TerminalOutput output(full);
  for (const bool frame : {true, false}) {
    SCOPED_TRACE(frame ? "a frame" : "bytes written");
    if (frame) {
      output.Offer("a frame");
    } else {
      output.Write("bytes");
    }
    EXPECT_TRUE(output.Idle());  // nothing left to wait for
    EXPECT_EQ(output.error_number(), ENOSPC);
  }
}

TEST(TerminalOutputTest, TheTerminalOpenedAfreshLeavesTheSharedDescriptionWaiting) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int shared = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(shared, 0);
  {
    Result<std::unique_ptr<TerminalOutput>> output = TerminalOutput::OpenTerminalOf(shared);
    ASSERT_TRUE(output) << output.message();
    EXPECT_NE((*output)->descriptor(), shared);
    EXPECT_NE(fcntl((*output)->descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(fcntl(shared, F_GETFL) & O_NONBLOCK, 0) << "the shell's terminal left non-blocking";
    (*output)->Write("on the terminal");
    EXPECT_TRUE((*output)->Finish(1000));
  }
  char bytes[64] = {};
  EXPECT_EQ(read(master, bytes, sizeof bytes), 15);
  EXPECT_EQ(std::string(bytes), "on the terminal");
  close(shared);
  close(master);
}

TEST(TerminalOutputTest, OnlyATerminalIsOpenedAfresh) {
  SmallPipe pipe;
  EXPECT_FALSE(TerminalOutput::OpenTerminalOf(pipe.ends[1]));
  close(pipe.TakeWritingEnd());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
