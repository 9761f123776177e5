// Runs a program on the bench with a long stream of random keys and checks, every time the
// main menu waits for a command, what must always hold: the record's invariants, the card
// idle with its shadows true, no card fault and no damaged chip. It counts the commands and
// the screens the stream reached.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "buffer/buffer_range.h"
#include "fuzz/random_keys.h"
#include "sim/bench_options.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor::testing {

struct RandomRun {
  // The program under test: how it runs (its start-up names the program on the machine, as
  // a main() leaves it to), and how to tell that its menu is waiting for a command.
  struct Target {
    int (*run)(Context&);
    bool (*at_menu)(const Screen&);
  };

  RandomRun(Target program_, uint32_t seed_) : program(program_), seed(seed_), keys(seed_) {
    sim::SetUpBench(machine.card, {});
    machine.ports.SetRecording(false);
    machine.console.OnKeyRead([this] { Look(); });
  }
  RandomRun(const RandomRun&) = delete;
  RandomRun& operator=(const RandomRun&) = delete;

  // Types `count` random keys and runs the program on them, starting it again whenever it
  // ends, until every key is used.
  void Run(long count) {
    for (long typed = 0; typed < count;) {
      std::string kind;
      for (uint8_t key : keys.Next(kind)) {
        machine.console.Key(key);
        ++typed;
      }
      ++events[kind];
    }
    while (machine.console.KeysLeft() > 0 && failures < kMaxFailures) {
      try {
        program.run(machine.context);
        ++starts;
      } catch (const ScriptEnd&) {
        break;
      } catch (const std::exception& e) {
        Fail(std::string("the program threw: ") + e.what());
        break;
      }
    }
  }

  std::string Summary() const {
    std::ostringstream out;
    out << "seed " << seed << ": " << menu_visits << " commands, " << starts << " quits\n";
    out << "  commands:";
    for (const auto& [key, n] : commands) out << " " << key << "=" << n;
    out << "\n  screens:";
    for (const auto& [screen, n] : screens) out << "\n    " << n << "  " << screen;
    out << "\n  key kinds:";
    for (const auto& [kind, n] : events) out << " " << kind << "=" << n;
    return out.str();
  }

  TempDir folder;
  Target program;
  uint32_t seed;
  TestMachine machine;
  RandomKeys keys;
  long menu_visits = 0, starts = 0;
  int failures = 0;
  std::map<std::string, long> commands, screens, events;

 private:
  static constexpr int kMaxFailures = 5;

  // Files the stream loads and saves are made in a folder of the run's own: its working
  // directory from when every other member is made until before any goes.
  WorkingDir working_dir_{folder};

  void Fail(const std::string& what) {
    if (++failures > kMaxFailures) return;
    ADD_FAILURE() << "seed " << seed << ", " << machine.console.KeysLeft() << " keys left: " << what
                  << "\n"
                  << ScreenDump();
  }

  std::string ScreenDump() const {
    std::string dump;
    for (int row = 1; row <= Screen::kRows; ++row) {
      dump += machine.console.screen().RowText(row) + "\n";
    }
    return dump;
  }

  // What is on screen: a status panel by its title, a full screen by a text only it shows.
  static std::string ScreenName(const Screen& screen) {
    const std::string panel = screen.Text(41, 5, 39);
    const size_t title = panel.find_first_not_of(" \xC4\xDA\xBF");
    if (panel[0] == '\xDA' && title != std::string::npos) {
      return "panel " + panel.substr(title, panel.find(':', title) + 1 - title);
    }
    static constexpr std::pair<std::string_view, std::string_view> kMarkers[] = {
        {"===== Eprom type select =====", "type screen"},
        {"Input disk filename=", "load dialogue"},
        {"Output disk filename=", "save dialogue"},
        {"Modify Buffer Menu", "buffer menu"},
        {"Buf:", "buffer compare"},
        {"***    Main  Menu   ***", "main menu"},
        {"Test   VPP", "voltage test"},
        {"***    TEST KAVOR   ***", "card test menu"},
        {"Tolv60 Eprom card I/O checking Error", "card error screen"},
    };
    std::string text;
    for (int row = 1; row <= Screen::kRows; ++row) text += screen.RowText(row);
    for (const auto& [marker, name] : kMarkers) {
      if (text.find(marker) != std::string::npos) return std::string(name);
    }
    return "other (buffer display or edit)";
  }

  // Called at every key read.
  void Look() {
    const Screen& screen = machine.console.screen();
    ++screens[ScreenName(screen)];
    if (!program.at_menu(screen)) return;
    ++menu_visits;
    if (machine.console.KeysLeft() > 0) {
      uint8_t key = machine.console.NextKey();
      if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
      ++commands[key >= 0x21 && key < 0x7F ? std::string(1, char(key)) : "other"];
    }
    CheckInvariants();
  }

  void CheckInvariants() {
    const GlobalState& s = machine.context.state;
    const sim::SimCard& card = machine.card;
    std::ostringstream broken;
    if (!(0 <= s.EpromStart && s.EpromStart <= s.EpromEnd && s.EpromEnd <= s.EpromTop)) {
      broken << "range " << std::hex << s.EpromStart << ".." << s.EpromEnd << " top " << s.EpromTop
             << "; ";
    }
    if (s.BufferStart < 0 || s.BufferStart > kLastBufferAddress) broken << "buffer start; ";
    const EpromType* type = FindType(s.TypeIndex);
    if (type == nullptr || s.TypeName != type->name || s.VppLabel != type->vpp_label ||
        s.EpromTop != type->top || s.BasePulse != type->base_pulse) {
      broken << "type fields of " << s.TypeIndex << "; ";
    }
    if (s.Speed != kNormalSpeed && s.Speed != kFastSpeed) broken << "speed " << s.Speed << "; ";
    if (s.GangSize < 1 || s.GangSize > 4) broken << "gang size " << s.GangSize << "; ";
    if (s.CheckSum < 0 || s.CheckSum > 0xFFFF) broken << "check sum " << s.CheckSum << "; ";
    if (s.ControlA != card.latch_a() || s.ControlB != card.latch_b() ||
        s.ControlC != card.latch_c()) {
      broken << "shadows differ from the latches; ";
    }
    // Idle: no programming voltage, the card not driving data, no outputs, no chip enabled.
    if ((card.latch_a() & 0x14) != 0x04 || (card.latch_b() & 0xC0) != 0xC0 ||
        card.latch_c() != 0xFF) {
      broken << "card not idle: A " << std::hex << int(card.latch_a()) << " B "
             << int(card.latch_b()) << " C " << int(card.latch_c()) << "; ";
    }
    if (!card.faults().empty()) broken << card.faults().size() << " card faults; ";
    for (int socket = 1; socket <= 4; ++socket) {
      const sim::Chip* chip = machine.card.ChipIn(socket);
      if (chip != nullptr && chip->damaged()) broken << "chip " << socket << " damaged; ";
    }
    if (!broken.str().empty()) Fail(broken.str());
  }
};

}  // namespace kavor::testing
