// The keys of kavor's JSON reports as tables: each key, its type, and the commands whose
// reports give it (null in the others), checked against a report's object whole.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/outcome.h"

namespace kavor::report_keys {

using nlohmann::json;

enum class Kind { kString, kNumber, kBool, kArray, kObject };

inline bool IsKind(const json& value, Kind kind) {
  switch (kind) {
    case Kind::kString:
      return value.is_string();
    case Kind::kNumber:
      return value.is_number();
    case Kind::kBool:
      return value.is_boolean();
    case Kind::kArray:
      return value.is_array();
    case Kind::kObject:
      return value.is_object();
  }
  return false;
}

// Each key of an object and its type: of that type in the reports of the commands `given`
// says, null in the others; where `optional`, null in some of those too (a read without -o,
// a write that programmed nothing). `given` is asked with what the caller names the object's
// case by: the command, or another word where the object is no report.
struct KeyRow {
  const char* key;
  Kind kind;
  std::function<bool(const std::string& command)> given;
  bool optional = false;
};

inline bool Always(const std::string&) {
  return true;
}
inline bool Never(const std::string&) {
  return false;
}

// The object holds exactly the table's keys, each of its type or null where not given.
inline void ExpectKeys(const json& object, const std::vector<KeyRow>& table,
                       const std::string& command, const std::string& where) {
  SCOPED_TRACE(where + ": " + object.dump());
  ASSERT_TRUE(object.is_object());
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  std::set<std::string> wanted;
  for (const KeyRow& row : table) {
    wanted.insert(row.key);
    ASSERT_TRUE(object.contains(row.key)) << row.key;
    const json& value = object[row.key];
    if (row.given(command)) {
      EXPECT_TRUE(IsKind(value, row.kind) || (row.optional && value.is_null()))
          << row.key << " is " << value.type_name();
    } else {
      EXPECT_TRUE(value.is_null()) << row.key << " where it does not apply";
    }
  }
  EXPECT_EQ(keys, wanted);
}

inline bool ReadOnly(const std::string& c) {
  return c == "read";
}
inline bool WriteOnly(const std::string& c) {
  return c == "write";
}
// The commands that read socket 1: read, and identify -t (identify FILE has a report of its
// own).
inline bool ReadsChip(const std::string& c) {
  return c == "read" || c == "identify";
}

// A chip command's report.
inline const std::vector<KeyRow> kReportKeys{
    {"command", Kind::kString, Always},
    {"type", Kind::kString, Always},
    {"range", Kind::kArray, Always},
    {"gang", Kind::kNumber, Always},
    {"ok", Kind::kBool, Always},
    {"stopped", Kind::kBool, Always},
    {"stopped_in", Kind::kString, Never},
    {"stopped_at", Kind::kNumber, Never},
    {"failure", Kind::kString, Never},
    {"output", Kind::kString, ReadOnly, true},
    {"reads", Kind::kNumber, ReadsChip},
    {"checksum", Kind::kNumber, ReadsChip},
    {"crc32", Kind::kNumber, ReadsChip},
    {"sha1", Kind::kString, ReadsChip},
    {"changed", Kind::kArray, ReadsChip},
    {"sockets", Kind::kArray, Always},
    {"blank_check", Kind::kArray, WriteOnly},
    {"programmed", Kind::kBool, WriteOnly},
    {"programming", Kind::kObject, WriteOnly, true},
    // Whether the card's pulses had real-time scheduling: a bool on the card, null on the bench.
    {"real_time", Kind::kBool, Never},
    // The bytes of the range the file gives: verify's and write's.
    {"file_bytes", Kind::kNumber,
     [](const std::string& c) { return c == "verify" || c == "write"; }},
    // The file's lane the chip is: verify's and write's with --split.
    {"split", Kind::kObject, [](const std::string& c) { return c == "verify" || c == "write"; },
     true},
    // What the read is by the lists of known ROMs: read's with --identify, identify -t's.
    {"identification", Kind::kObject, ReadsChip, true},
};
inline const std::vector<KeyRow> kSocketKeys{
    {"socket", Kind::kNumber, Always},
    {"ok", Kind::kBool, Always},
    {"checked", Kind::kBool, Always},
    {"differing", Kind::kNumber, Always},
    {"ranges", Kind::kArray, Always},
    {"more_ranges", Kind::kNumber, Always},
    {"differences", Kind::kArray, Always},
    {"more_differences", Kind::kNumber, Always},
    {"bits_unprogrammed", Kind::kNumber, Always},
    {"bits_not_erased", Kind::kNumber, Always},
};
inline const std::vector<KeyRow> kDifferenceKeys{{"address", Kind::kNumber, Always},
                                                 {"read", Kind::kNumber, Always},
                                                 {"expected", Kind::kNumber, Always}};
inline const std::vector<KeyRow> kProgrammingKeys{{"bytes", Kind::kNumber, Always},
                                                  {"took_at_pulse", Kind::kArray, Always},
                                                  {"never_took", Kind::kArray, Always},
                                                  {"seconds", Kind::kNumber, Always}};
inline const std::vector<KeyRow> kTookKeys{{"pulses", Kind::kNumber, Always},
                                           {"bytes", Kind::kNumber, Always}};

// A chip command's report with its sockets, differences and programming, each by its table.
inline void ExpectReport(const json& report, const std::string& where) {
  const std::string command = report.value("command", "");
  ExpectKeys(report, kReportKeys, command, where);
  std::vector<json> sockets = report["sockets"];
  if (report["blank_check"].is_array()) {
    for (const json& s : report["blank_check"]) sockets.push_back(s);
  }
  for (const json& socket : sockets) {
    ExpectKeys(socket, kSocketKeys, command, where + ", a socket");
    for (const json& d : socket["differences"]) ExpectKeys(d, kDifferenceKeys, command, where);
  }
  if (report["programming"].is_object()) {
    ExpectKeys(report["programming"], kProgrammingKeys, command, where + ", programming");
    const json& took = report["programming"]["took_at_pulse"];
    ASSERT_EQ(took.size(), static_cast<size_t>(kMaxTrialPulses));
    for (size_t i = 0; i < took.size(); ++i) {
      ExpectKeys(took[i], kTookKeys, command, where + ", took_at_pulse");
      EXPECT_EQ(took[i]["pulses"], i + 1);
    }
  }
  if (report["changed"].is_array()) {
    for (const json& c : report["changed"]) {
      EXPECT_TRUE(c["address"].is_number() && c["bits"].is_number() && c["values"].is_array());
    }
  }
}

}  // namespace kavor::report_keys
