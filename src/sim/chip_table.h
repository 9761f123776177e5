// The EPROMs the bench can hold, one row per part as its datasheet describes it: size,
// program family, the package pins that carry the programming voltage and the program
// pulse, the rated programming voltage, access times, and the programming figures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/card_map.h"

namespace kavor::sim {

// Parts that program alike: their pins, their program pulse and their verify mode.
enum class Family {
  k2716,   // program pulse high-going on CE/PGM, OE high; Vpp on its own pin
  k2732,   // low-going pulse on CE; Vpp on the shared OE/Vpp pin (verify needs it off)
  k2764,   // low-going pulse on PGM with CE low, OE high (also the 27128)
  k27256,  // low-going pulse on CE with OE high; verify with CE high, OE low
  k27512,  // as the 2732: low-going pulse on CE, Vpp on OE/Vpp
  k27100,  // low-going pulse on PGM with CE low, OE high (32-pin)
};

struct ChipType {
  std::string_view part;  // as printed on the chip, e.g. "27C256"
  int32_t size;           // bytes
  Family family;
  Pinout pinout;
  int vpp_pin;         // package pin of the programming voltage
  int pgm_pin;         // package pin of the program pulse
  int rated_tenths_v;  // programming voltage in tenths of a volt
  int64_t access_ns;   // address (and chip enable) to data valid, slowest grade
  int64_t oe_ns;       // output enable to data valid
  // Programming figures of the datasheet: the nominal pulse and the algorithm.
  int64_t nominal_pulse_us;
  std::string_view algorithm;
  // The pulse a cell of the bench needs at most when healthy, in microseconds: a healthy
  // byte takes between 30% and 90% of it, a weak one one or two such pulses more.
  int64_t cell_pulse_us;
};

// Every part, in the order of their pin-outs and ratings (the first part of a pin-out and
// rating is the one a bench socket holds when the card is set up for it).
std::span<const ChipType> ChipTable();

// The part of that name, or null.
const ChipType* FindChip(std::string_view part);

// The part a bench socket holds under a pin-out and programming level; null when none.
const ChipType* ChipFor(Pinout pinout, int tenths_v);

// "2716, 2716A, ..." for messages.
std::string ChipNames();

// The slowest data valid time of any part after a counter step: access time plus ripple.
int64_t WorstSettlingNs();

}  // namespace kavor::sim
