// The options of the -sim binaries, and the bench they set up.
#include "sim/bench_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hardware/virtual_clock.h"
#include "testing/temp_dir.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

// Runs the option parser on argument lists against real temporary folders, and checks either the
// options it returns or the exact line it refuses with. Parse puts a program name in front of the
// arguments and turns a failed result into nullopt with its message in `error`, which is left
// untouched on success. Several tests first lay out files, links, FIFOs or permission bits, then
// walk a table in which an empty expected message means the arguments are accepted. Others look at
// the folder afterwards, since parsing may make the sockets folder but no output file. The tests
// at the end fill in BenchOptions by hand and check the card that SetUpBench prepares.
std::optional<BenchOptions> Parse(std::vector<std::string> args, std::string& error) {
  std::vector<const char*> argv{"programmer-sim"};
  // The pointers borrow the strings' own storage. `args` is a copy held by this function and is
  // not changed after this loop, so they stay valid until the parse is done.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Result<BenchOptions> options = ParseBenchOptions(static_cast<int>(argv.size()), argv.data());
  if (!options) {
    error = options.message();
    return std::nullopt;
  }
  return *options;
}

TEST(BenchOptionsTest, TheThreeOptionsInAnyOrder) {
  testing::TempDir dir;
  std::string error;
  // No arguments at all is a valid command line: each option is simply off or unset.
  std::optional<BenchOptions> none = Parse({}, error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->sockets);
  EXPECT_FALSE(none->no_card);
  EXPECT_FALSE(none->virtual_clock);

  // The folder is given once as the next argument and once after '=', so both spellings must yield
  // the same path.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--virtual-clock", "--sockets", dir.path().string(), "--no-card"},
        std::vector<std::string>{"--no-card", "--sockets=" + dir.path().string(),
                                 "--virtual-clock"}}) {
    std::optional<BenchOptions> all = Parse(args, error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->sockets, dir.path());
    EXPECT_TRUE(all->no_card);
    EXPECT_TRUE(all->virtual_clock);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "checking leaves nothing behind";
}

TEST(BenchOptionsTest, EachFaultIsOneLineSayingWhatIsWrong) {
  testing::TempDir dir;
  // Two obstacles: a regular file where a folder is wanted, and a folder with the name of socket
  // 2's image file.
  testing::WriteFile(dir.path() / "plain", {1, 2});
  std::filesystem::create_directory(dir.path() / "socket2.bin");
  const std::string missing = (dir.path() / "nowhere").string();
  // Two levels are missing here. One missing level would be created and accepted, so only a path
  // like this brings out the message that names the parent too.
  const std::string deeper = (dir.path() / "nowhere" / "deeper").string();
  const std::string plain = (dir.path() / "plain").string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each row expects the whole message. A repeated option is refused even when both values agree,
  // an empty value is told apart from a missing one, and the numeric rows sit just outside their
  // ranges: 101 and -1 for the percentage, 1048577 and -1 for the fading bits.
  const std::vector<Case> cases{
      {{"--help"},
       "unknown option '--help' (the options are --sockets DIR, --no-card, --virtual-clock, "
       "--stuck-data-bit N=0|1, --final-latches FILE, --log FILE, --trace FILE.vcd, --fading-bits "
       "N, --weak-bytes PERCENT, --port-log FILE)"},
      {{"--no-card", "extra"},
       "unknown option 'extra' (the options are --sockets DIR, --no-card, --virtual-clock, "
       "--stuck-data-bit N=0|1, --final-latches FILE, --log FILE, --trace FILE.vcd, --fading-bits "
       "N, --weak-bytes PERCENT, --port-log FILE)"},
      {{"--sockets"}, "--sockets needs DIR"},
      {{"--sockets=" + missing, "--sockets", missing}, "--sockets is given twice"},
      {{"--no-card", "--no-card"}, "--no-card is given twice"},
      {{"--no-card=1"}, "--no-card takes no value"},
      {{"--sockets="}, "--sockets needs a directory"},
      {{"--sockets", ""}, "--sockets needs a directory"},
      {{"--sockets", deeper},
       "--sockets: '" + deeper + "' does not exist, nor does its folder '" + missing + "'"},
      {{"--sockets", plain}, "--sockets: '" + plain + "' is not a directory"},
      {{"--sockets", dir.path().string()},
       "--sockets: '" + (dir.path() / "socket2.bin").string() + "' is not a regular file"},
      {{"--log"}, "--log needs FILE"},
      {{"--log="}, "--log needs a file"},
      {{"--port-log"}, "--port-log needs FILE"},
      {{"--port-log="}, "--port-log needs a file"},
      {{"--weak-bytes", "x"}, "--weak-bytes needs a whole percentage from 0 to 100, not 'x'"},
      {{"--weak-bytes=101"}, "--weak-bytes needs a whole percentage from 0 to 100, not '101'"},
      {{"--weak-bytes=-1"}, "--weak-bytes needs a whole percentage from 0 to 100, not '-1'"},
      {{"--weak-bytes=5%"}, "--weak-bytes needs a whole percentage from 0 to 100, not '5%'"},
      {{"--fading-bits", "-1"}, "--fading-bits needs a whole number from 0 to 1048576, not '-1'"},
      {{"--fading-bits=1048577"},
       "--fading-bits needs a whole number from 0 to 1048576, not '1048577'"},
      {{"--trace="}, "--trace needs a file"},
  };
  for (const Case& test : cases) {
    std::string error;
    EXPECT_FALSE(Parse(test.args, error));
    EXPECT_EQ(error, test.error);
    // Holds the expected texts in the table to the one-line rule as well, since the message has
    // just been found equal to one of them.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// Nothing is opened here: a FIFO is refused without waiting for a reader.
TEST(BenchOptionsTest, TheFilesTheBenchWritesArePlainFilesOrNewFilesInAWritableFolder) {
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  // Opening a FIFO to write blocks until somebody reads it, so a parser that opened its files to
  // test them would hang on this one.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = (dir.path() / "folder").string();
  std::filesystem::create_directory(folder);
  const std::string plain = (dir.path() / "plain").string();
  testing::WriteFile(plain, {1});
  const std::string read_only = (dir.path() / "read-only").string();
  testing::WriteFile(read_only, {1});
  // This test is not skipped for root, whom the system lets write such a file anyway. The refusal
  // therefore has to come from the mode bits and not from a trial of what this user may do.
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
  const std::string missing = (dir.path() / "missing" / "f").string();
  struct Case {
    std::string file;
    std::string error;  // after "--option: "; empty: taken
  };
  // The last two rows fail for different reasons: in one the folder does not exist, in the other a
  // regular file stands where the path needs a folder. Both messages carry the system's own
  // wording.
  const std::vector<Case> cases{
      {plain, ""},
      {(dir.path() / "new.log").string(), ""},
      {fifo, "'" + fifo + "' is not a regular file"},
      {folder, "'" + folder + "' is not a regular file"},
      {"/dev/null", "'/dev/null' is not a regular file"},
      {read_only, "'" + read_only + "' is read-only"},
      {missing, "'" + missing + "': folder '" + (dir.path() / "missing").string() +
                    "': No such file or directory"},
      {plain + "/f", "'" + plain + "/f': Not a directory"},
  };
  // The loop variable is a std::string, not a pointer to the literal, so that `option + ": "`
  // below joins text. Eight rows under three options make 24 parses, with the same wording
  // expected after each option's name.
  for (const std::string option : {"--log", "--final-latches", "--trace"}) {
    for (const Case& test : cases) {
      std::string error;
      const std::optional<BenchOptions> options = Parse({option, test.file}, error);
      if (test.error.empty()) {
        EXPECT_TRUE(options) << option << " " << test.file << ": " << error;
      } else {
        EXPECT_FALSE(options) << option << " " << test.file;
        EXPECT_EQ(error, option + ": " + test.error);
      }
    }
  }
  // This path was accepted three times above, once for each option, and still must not exist.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.log")) << "checked, not made";
}

// Through links, "..", a second hard link, and for images not there yet: the bench never
// writes an output over a chip or over another output.
TEST(BenchOptionsTest, AnOutputFileIsNoChipImageNorAnotherOutputUnderAnyName) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  const fs::path chips = dir.path() / "chips";
  fs::create_directory(chips);
  fs::create_directory(chips / "sub");
  const std::vector<uint8_t> firmware = {0x12, 0x34, 0x56};
  testing::WriteFile(chips / "socket1.bin", firmware);
  // Socket 2 has a part file but no image, and sockets 3 and 5 have neither. The names of files
  // that do not exist yet must be kept from the outputs as well.
  testing::WriteFile(chips / "socket2.type", {'2', '7', '6', '4', '\n'});
  // A hard link is a second name for the same file, and resolving links in the path does not
  // reveal that. Only the identity of the file itself shows that writing to "hard" would overwrite
  // socket 1's chip.
  fs::create_hard_link(chips / "socket1.bin", dir.path() / "hard");
  fs::create_directory_symlink(chips, dir.path() / "alias");
  // The link's target does not exist yet, so there is no file to compare: the clash must be found
  // from where the link leads.
  fs::create_symlink(chips / "socket3.bin", dir.path() / "to-image");
  fs::create_symlink(dir.path() / "missing" / "f", dir.path() / "dangling");
  // A link to a link: the message is expected to name the end of the chain, missing/f, and not the
  // link in between.
  fs::create_symlink(dir.path() / "dangling", dir.path() / "chain");
  // This link also leads to nothing, but the folder of its target exists, so the file could be
  // made through it and the name is accepted.
  fs::create_symlink(dir.path() / "made-later.log", dir.path() / "to-new");
  const std::string sockets = chips.string();
  const std::string d = dir.path().string();
  const std::string image1 = (chips / "socket1.bin").string();
  const std::string missing = "folder '" + d + "/missing': No such file or directory";
  struct Case {
    std::vector<std::string> args;
    std::string error;    // empty: taken
    bool sockets = true;  // with --sockets on the chips' folder first
  };
  // The image's own path is added to the message only when the argument spelled it differently:
  // chips/socket1.bin gets no addition, chips/sub/../socket1.bin does. A clash between two outputs
  // is reported on the later one and names the earlier. In the row with its own --sockets, the
  // folder is the parent of "chips", so socket1.bin is no chip there and the clash is between the
  // two outputs.
  const std::vector<Case> cases{
      {{"--port-log", image1}, "--port-log: '" + image1 + "' is socket 1's chip image"},
      {{"--log", sockets + "/sub/../socket1.bin"},
       "--log: '" + sockets + "/sub/../socket1.bin' is socket 1's chip image '" + image1 + "'"},
      {{"--trace", d + "/hard"},
       "--trace: '" + d + "/hard' is socket 1's chip image '" + image1 + "'"},
      {{"--final-latches", d + "/alias/socket1.bin"},
       "--final-latches: '" + d + "/alias/socket1.bin' is socket 1's chip image '" + image1 + "'"},
      {{"--port-log", d + "/to-image"},
       "--port-log: '" + d + "/to-image' is socket 3's chip image '" + sockets + "/socket3.bin'"},
      {{"--log", d + "/alias/socket8.bin"},
       "--log: '" + d + "/alias/socket8.bin' is socket 8's chip image '" + sockets +
           "/socket8.bin'"},
      {{"--trace", sockets + "/socket2.type"},
       "--trace: '" + sockets + "/socket2.type' is socket 2's part file"},
      {{"--final-latches", d + "/alias/./socket5.type"},
       "--final-latches: '" + d + "/alias/./socket5.type' is socket 5's part file '" + sockets +
           "/socket5.type'"},
      {{"--log", d + "/a.log", "--trace", d + "/a.log"},
       "--trace: '" + d + "/a.log' is the --log file"},
      {{"--log", d + "/to-new", "--port-log", d + "/made-later.log"},
       "--port-log: '" + d + "/made-later.log' is the --log file '" + d + "/to-new'"},
      {{"--sockets", d, "--log", d + "/hard", "--trace", image1},
       "--trace: '" + image1 + "' is the --log file '" + d + "/hard'"},
      {{"--final-latches", d + "/dangling"},
       "--final-latches: '" + d + "/dangling' is a link to '" + d + "/missing/f': " + missing},
      {{"--trace", d + "/chain"},
       "--trace: '" + d + "/chain' is a link to '" + d + "/missing/f': " + missing},
      {{"--log", d + "/to-new"}, ""},
      {{"--log", d + "/a.log", "--trace", d + "/b.vcd", "--port-log", sockets + "/ports",
        "--final-latches", d + "/alias/latches"},
       ""},
      {{"--port-log", d + "/hard"}, "", false},  // no socket folder: no chip to keep
  };
  for (const Case& test : cases) {
    std::vector<std::string> args = test.args;
    // The chips' folder goes in front unless the row brings its own, because a second --sockets
    // would be refused as a repeat and hide the message under test.
    if (test.sockets && args[0] != "--sockets") args.insert(args.begin(), {"--sockets", sockets});
    std::string error;
    const std::optional<BenchOptions> options = Parse(args, error);
    if (test.error.empty()) {
      EXPECT_TRUE(options) << test.args[1] << ": " << error;
    } else {
      EXPECT_FALSE(options) << test.args[1];
      EXPECT_EQ(error, test.error);
    }
  }
  // Neither the refused rows nor the accepted ones may have changed the image, although the last
  // row accepts its hard link as a port log.
  EXPECT_EQ(testing::ReadFile(chips / "socket1.bin"), firmware) << "checked, never opened";
  EXPECT_FALSE(fs::exists(chips / "socket3.bin"));
  EXPECT_FALSE(fs::exists(dir.path() / "made-later.log"));
}

TEST(BenchOptionsTest, ASocketFolderMadeForOptionsThatAreRefusedIsRemovedAgain) {
  testing::TempDir dir;
  const std::filesystem::path chips = dir.path() / "chips";
  std::string error;
  // The folder does not exist yet but its parent does, so --sockets alone would be accepted and
  // the folder made. The clash of --log with an image inside it refuses the whole command line,
  // and the new folder has to go again.
  EXPECT_FALSE(
      Parse({"--sockets", chips.string(), "--log", (chips / "socket4.bin").string()}, error));
  EXPECT_EQ(error, "--log: '" + (chips / "socket4.bin").string() + "' is socket 4's chip image");
  EXPECT_FALSE(std::filesystem::exists(chips));
  // The same with a fault that has nothing to do with the folder: the removal must follow from any
  // refusal tried here, not just from a clash with a chip image.
  EXPECT_FALSE(Parse({"--sockets", chips.string(), "--trace", "/dev/null"}, error));
  EXPECT_EQ(error, "--trace: '/dev/null' is not a regular file");
  EXPECT_FALSE(std::filesystem::exists(chips));
}

// Root passes the permission bits: these hold for everyone.
TEST(BenchOptionsTest, ASocketFolderThatIsNoFolderIsRefusedForEveryUser) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  const std::string d = dir.path().string();
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
  // A link whose target is missing is refused, while a plain missing folder would be created. The
  // message names the target, so the operator can see which path is absent.
  fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
  fs::create_symlink(dir.path() / "fifo", dir.path() / "to-fifo");
  fs::create_directory(dir.path() / "chips");
  fs::create_directory_symlink(dir.path() / "chips", dir.path() / "to-chips");
  struct Case {
    std::string dir;
    std::string error;  // empty: taken
  };
  // A link to a folder and a trailing slash are both fine. A link to a FIFO is judged by what it
  // leads to, but the message keeps the name that was given.
  const std::vector<Case> cases{
      {d + "/fifo", "'" + d + "/fifo' is not a directory"},
      {d + "/to-fifo", "'" + d + "/to-fifo' is not a directory"},
      {d + "/dangling",
       "'" + d + "/dangling' is a link to '" + d + "/nothing', which does not exist"},
      {d + "/to-chips", ""},
      {d + "/chips/", ""},
  };
  for (const Case& test : cases) {
    std::string error;
    const std::optional<BenchOptions> options = Parse({"--sockets", test.dir}, error);
    if (test.error.empty()) {
      EXPECT_TRUE(options) << test.dir << ": " << error;
    } else {
      EXPECT_FALSE(options) << test.dir;
      EXPECT_EQ(error, "--sockets: " + test.error);
    }
  }
  EXPECT_FALSE(fs::exists(dir.path() / "nothing")) << "a link to nothing is not followed up";
}

TEST(BenchOptionsTest, ASocketFolderThisUserCannotSearchOrReadIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root searches and reads a folder whatever its bits";
  testing::TempDir dir;
  struct Case {
    mode_t mode;
    std::string error;  // after "--sockets: '<folder>'"; empty: taken
  };
  // Searching a folder needs its execute bit and listing it needs the read bit. 0600 can be listed
  // but not searched, 0300 the other way round, and 0500 lacks only the write bit, which is no
  // reason to refuse. The owner's digit decides, since the test makes the folders itself.
  const std::vector<Case> cases{
      {0000, " cannot be searched: Permission denied"},
      {0600, " cannot be searched: Permission denied"},
      {0300, " cannot be read: Permission denied"},
      {0500, ""},  // nothing written: masters that read and verify
      {0700, ""},
  };
  for (const Case& test : cases) {
    // The mode is printed in decimal, so 0500 gives "chips-320". The names only have to differ
    // from row to row.
    const std::filesystem::path chips = dir.path() / ("chips-" + std::to_string(test.mode));
    std::filesystem::create_directory(chips);
    // The mode is set by chmod after the folder is made, because the process's umask takes bits
    // away from the mode a new folder is created with but leaves chmod alone.
    ASSERT_EQ(chmod(chips.c_str(), test.mode), 0);
    std::string error;
    const std::optional<BenchOptions> options = Parse({"--sockets", chips.string()}, error);
    // Full access comes back before the checks, so a failing row leaves no folder behind that
    // cannot be listed or emptied.
    chmod(chips.c_str(), 0700);
    if (test.error.empty()) {
      EXPECT_TRUE(options) << test.mode << ": " << error;
    } else {
      EXPECT_FALSE(options) << test.mode;
      EXPECT_EQ(error, "--sockets: '" + chips.string() + "'" + test.error);
    }
  }
}

TEST(BenchOptionsTest, AFourMegabyteTypeFileIsOneShortLine) {
  testing::TempDir dir;
  // 4 << 20 is 4,194,304 bytes without a line end. The expected message names the file and the
  // limit but quotes nothing of the content, which keeps it short.
  testing::WriteFile(dir.path() / "socket2.type", std::vector<uint8_t>(4 << 20, 'x'));
  std::string error;
  EXPECT_FALSE(Parse({"--sockets", dir.path().string()}, error));
  EXPECT_EQ(error, "--sockets: '" + (dir.path() / "socket2.type").string() +
                       "' is not one line of at most 64 characters");
}

TEST(BenchOptionsTest, TheTraceAndTheFadingBitsAreTaken) {
  testing::TempDir dir;  // the new files' folder, which must be writable
  // The file names in this test have no folder part, so the folder that is checked for them is the
  // working directory.
  testing::WorkingDir here(dir);
  std::string error;
  std::optional<BenchOptions> options = Parse({"--trace=card.vcd", "--fading-bits", "3"}, error);
  ASSERT_TRUE(options) << error;
  // The path is kept as it was typed, not made absolute.
  EXPECT_EQ(options->trace, std::filesystem::path("card.vcd"));
  EXPECT_EQ(options->fading_bits, 3);
}

TEST(BenchOptionsTest, AMissingSocketFolderIsCreatedButNotItsParents) {
  testing::TempDir dir;
  const std::filesystem::path chips = dir.path() / "chips";
  std::string error;
  std::optional<BenchOptions> created = Parse({"--sockets", chips.string()}, error);
  ASSERT_TRUE(created) << error;
  EXPECT_TRUE(created->sockets_created);
  EXPECT_TRUE(std::filesystem::is_directory(chips));
  EXPECT_TRUE(std::filesystem::is_empty(chips));

  // The flag belongs to one parse: the folder made by the first is an existing folder to the
  // second. It tells a folder this command line made from one that was there before.
  std::optional<BenchOptions> again = Parse({"--sockets", chips.string()}, error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->sockets_created) << "a folder already there is not created";

  // With both "a" and "b" missing the request is refused before anything is made, so a mistyped
  // path does not leave a tree of new folders.
  EXPECT_FALSE(Parse({"--sockets", (dir.path() / "a" / "b").string()}, error));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a")) << "a missing parent is not made";

  // Without its write bit the folder can still be read and searched, but nothing new can be made
  // in it.
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The outcome is stored and the permissions restored before anything is asserted, so a failure
  // cannot leave the temporary folder locked.
  const bool refused = !Parse({"--sockets", (dir.path() / "locked").string()}, error);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  // Root is not bound by the missing write bit and would make the folder, so the refusal is
  // checked for other users only.
  if (geteuid() != 0) {
    EXPECT_TRUE(refused);
    EXPECT_EQ(error, "--sockets: cannot create '" + (dir.path() / "locked").string() +
                         "': Permission denied");
  }
}

TEST(BenchOptionsTest, TheLogsAndTheWeakBytesAreTaken) {
  testing::TempDir dir;  // the new files' folder, which must be writable
  testing::WorkingDir here(dir);
  std::string error;
  std::optional<BenchOptions> options =
      Parse({"--log", "faults.log", "--weak-bytes=15", "--port-log=ports.log"}, error);
  ASSERT_TRUE(options) << error;
  // Both spellings of a value are mixed in one command line, and each must reach its own field:
  // the two logs are separate files.
  EXPECT_EQ(options->log, std::filesystem::path("faults.log"));
  EXPECT_EQ(options->port_log, std::filesystem::path("ports.log"));
  EXPECT_EQ(options->weak_percent, 15);
}

TEST(BenchOptionsTest, ReadOnlyMastersAreAcceptedAndAWrongPartFileIsRefused) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "socket1.bin", {1, 2, 3});
  // Both the image and its folder lose their write bits. Reading a master needs neither, so the
  // options must still be accepted.
  std::filesystem::permissions(dir.path() / "socket1.bin", std::filesystem::perms::owner_read);
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string error;
  EXPECT_TRUE(Parse({"--sockets", dir.path().string()}, error)) << error;
  // The write bit has to come back before the part file below can be created.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);

  testing::WriteFile(dir.path() / "socket3.type", {'2', '7', 'C', '2', '5', '6', '\n'});
  EXPECT_TRUE(Parse({"--sockets", dir.path().string()}, error)) << error;
  // This replaces the valid name with one that differs by a single letter at the end, so matching
  // just the start of a chip's name would not be enough to refuse it.
  testing::WriteFile(dir.path() / "socket3.type", {'2', '7', '6', '4', 'B'});
  EXPECT_FALSE(Parse({"--sockets", dir.path().string()}, error));
  // The message goes on with the list of known chips in brackets. Cutting it at " (" keeps this
  // test independent of that list.
  EXPECT_EQ(error.substr(0, error.find(" (")), "--sockets: '" +
                                                   (dir.path() / "socket3.type").string() +
                                                   "' names no chip the bench knows: '2764B'");
}

TEST(BenchOptionsTest, TheBenchHasFourSocketsOnTheirImageFiles) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "socket4.bin", {0xAB});
  EXPECT_EQ(SocketImagePath(dir.path(), 3), dir.path() / "socket3.bin");
  VirtualClock clock;
  SimCard card(clock);
  BenchOptions options;
  options.sockets = dir.path();
  options.no_card = true;
  options.virtual_clock = true;
  SetUpBench(card, options);
  // SetUpBench fills the sockets even when the card starts out absent. Making the card present
  // below is enough to read them, with no second set-up.
  EXPECT_EQ(card.In(0x394), 0x6F) << "--no-card";
  card.SetPresent(true);
  // The 2764 read state of socket 4: layout 3, outputs on, counter at 0, socket 4 enabled.
  card.Out(0x396, 0x83);
  card.Out(0x394, 0x2C);
  // The enables are active low, one bit for each socket: 0xF7 has only bit 3 clear, which is
  // socket 4.
  card.Out(0x398, 0xF7);
  EXPECT_EQ(card.In(0x390), 0xAB);
  // A chip is taken from its image when the card leaves idle, so each socket is enabled in turn
  // before it is asked for: 0xFE, 0xFD, 0xFB, 0xF7. Sockets 1 to 3 have no image file and must
  // still hold a chip.
  for (int socket = 1; socket <= 4; ++socket) {
    card.Out(0x398, static_cast<uint8_t>(~(1u << (socket - 1))));
    ASSERT_NE(card.ChipIn(socket), nullptr) << socket;
  }
  EXPECT_EQ(card.ChipIn(5), nullptr);
}

TEST(BenchOptionsTest, EveryBenchChipGetsTheFadingBits) {
  VirtualClock clock;
  SimCard card(clock);
  BenchOptions options;
  // No sockets folder is set here, so the chips are not backed by image files.
  options.fading_bits = 3;
  SetUpBench(card, options);
  // The 2764 read state of each socket in turn: layout 3, outputs on, counter out of reset.
  card.Out(0x396, 0x83);
  card.Out(0x394, 0x2C);
  for (int socket = 1; socket <= 4; ++socket) {
    card.Out(0x398, static_cast<uint8_t>(~(1u << (socket - 1))));
    const Chip* chip = card.ChipIn(socket);
    ASSERT_NE(chip, nullptr) << socket;
    int bits = 0;
    // The whole chip is scanned: 8192 bytes read 40 times each is 327,680 reads for one socket.
    for (int32_t a = 0; a < chip->size(); ++a) {
      // Collects each bit that came out different from its cell in at least one of the 40 reads. A
      // fading bit may also read right, so a single read could miss it.
      uint8_t differing = 0;
      for (int read = 0; read < 40; ++read) differing |= chip->Output(a) ^ chip->Cell(a);
      // Bits are counted, not bytes, so two fading bits in one byte count as two.
      bits += __builtin_popcount(differing);
    }
    EXPECT_EQ(bits, 3) << socket;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
