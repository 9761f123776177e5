/*
 * Prints the catalogue of chip types to io.out, as one line of JSON or as an aligned table. Both
 * forms walk the same catalogue and look the names up by type index, so a new catalogue entry
 * shows up in both. The exit status depends only on whether OutputWent accepts the stream at the
 * end.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "cli/run.h"
#include "cli/type_names.h"
#include "types/catalogue.h"

namespace kavor::cli {

namespace {

// The enumerator's value is the voltage in tenths of a volt: 125 gives 12 and remainder 5, so
// "12.5 V"; 210 gives "21 V" with no decimal.
std::string VoltageText(ProgramVoltage voltage) {
  const int tenths = static_cast<int>(voltage);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " V";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

int ListTypes(const Request& request, Streams& io) {
  if (request.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const EpromType& type : TypeCatalogue()) {
      // The key is a char, which the JSON library would store as a number; made a string, it
      // prints as the character.
      list.push_back({{"key", std::string(1, type.key)},
                      {"names", NamesOfType(type.index)},
                      {"voltage", static_cast<int>(type.voltage) / 10.0},
                      {"size", type.size()},
                      {"base_pulse_ms", type.base_pulse}});
    }
    io.out << list.dump() << "\n";
    return OutputWent(io.out, io, "the list to standard output") ? kExitOk : kExitFailure;
  }
  char line[96];
  std::snprintf(line, sizeof line, "%-4s %-22s %-8s %-16s %s\n", "key", "names", "voltage", "size",
                "base pulse");
  io.out << line;
  for (const EpromType& type : TypeCatalogue()) {
    const std::string size =
        std::to_string(type.size() / 1024) + " KiB (" + HexText(type.size()) + "h)";
    std::snprintf(line, sizeof line, "%-4c %-22s %-8s %-16s %d ms\n", type.key,
                  Joined(NamesOfType(type.index)).c_str(), VoltageText(type.voltage).c_str(),
                  size.c_str(), type.base_pulse);
    io.out << line;
  }
  io.out << "-t takes any of the names or the key.\n";
  return OutputWent(io.out, io, "the list to standard output") ? kExitOk : kExitFailure;
}

}  // namespace kavor::cli
