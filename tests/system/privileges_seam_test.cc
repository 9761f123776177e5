// The system calls that dropping privileges makes, for each way the program can be started
// with rights: followed on a fake that records them and behaves as the kernel would.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "system/privileges.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Keeps one identity in now_ that the getters read and the setters change. All five changing calls
// go through Call, which logs them and decides whether they succeed, and the setters touch now_
// only on 0. Group dropping and the prctl leave no trace but the log, so a test can judge those
// two only by calls().
class FakeIdentity : public IdentityCalls {
 public:
  // Filled by position in the tables: {1000, 0, 100, 100, true, {}} is real user 1000 with
  // effective user 0 and group 100 twice. Four of the fields share a type, so reordering them
  // would still compile and quietly change each case.
  struct Start {
    unsigned uid, euid, gid, egid;
    bool capabilities;
    std::map<std::string, std::string> environment;
  };
  explicit FakeIdentity(Start start) : now_(std::move(start)) {}

  unsigned RealUid() override { return now_.uid; }
  unsigned EffectiveUid() override { return now_.euid; }
  unsigned RealGid() override { return now_.gid; }
  unsigned EffectiveGid() override { return now_.egid; }
  // Like getenv, a null pointer means the variable is not set. The pointer leads into the map's
  // own string and stays valid because nothing changes the environment after construction.
  const char* Environment(const char* name) override {
    const auto it = now_.environment.find(name);
    return it == now_.environment.end() ? nullptr : it->second.c_str();
  }
  int DropSupplementaryGroups() override { return Call("setgroups(0)"); }
  int SetGids(unsigned gid) override {
    const int rc = Call("setresgid(" + std::to_string(gid) + ")");
    // One number stands for both ids, since a drop that left the effective id behind would not be
    // a drop. A refused call leaves both as they were.
    if (rc == 0) now_.gid = now_.egid = gid;
    return rc;
  }
  int SetUids(unsigned uid) override {
    const int rc = Call("setresuid(" + std::to_string(uid) + ")");
    if (rc == 0) {
      now_.uid = now_.euid = uid;
      // As the kernel does: leaving uid 0 for good clears the capabilities.
      if (uid != 0) now_.capabilities = false;
    }
    return rc;
  }
  int ClearCapabilities() override {
    const int rc = Call("capset(none)");
    if (rc == 0) now_.capabilities = false;
    return rc;
  }
  bool AnyCapability() override { return now_.capabilities; }
  int ForbidNewPrivileges() override { return Call("prctl(NO_NEW_PRIVS)"); }

  // A call that fails with EPERM.
  void Refuse(const std::string& call) { refused_ = call; }
  const std::vector<std::string>& calls() const { return calls_; }
  const Start& now() const { return now_; }

 private:
  // Logs before deciding, so a refused call still counts among calls(). The match is on the whole
  // text with its argument: refusing "setresgid(100)" does not stop "setresgid(5)".
  int Call(const std::string& call) {
    calls_.push_back(call);
    if (call != refused_) return 0;
    errno = EPERM;
    return -1;
  }

  Start now_;
  std::string refused_;
  std::vector<std::string> calls_;
};

TEST(DropPrivilegesTest, EveryWayOfStartingWithRightsEndsWithNone) {
  struct Case {
    const char* how;
    FakeIdentity::Start start;
    std::vector<std::string> calls;
    unsigned uid, gid;
  };
  // The lists are compared whole, so a call too many or out of order fails. Groups go before the
  // user because changing them needs the rights that leaving uid 0 gives up. Logged-in root has no
  // other user to become, so there only capset clears the capabilities. With real uid 1000 the
  // SUDO_ variables must count for nothing, as anyone can set them.
  const std::vector<Case> cases{
      {"root under sudo",
       {0, 0, 0, 0, true, {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}}},
       {"setgroups(0)", "setresgid(100)", "setresuid(1000)", "capset(none)", "prctl(NO_NEW_PRIVS)"},
       1000,
       100},
      {"root logged in", {0, 0, 0, 0, true, {}}, {"capset(none)", "prctl(NO_NEW_PRIVS)"}, 0, 0},
      {"set-user-ID root",
       {1000, 0, 100, 100, true, {}},
       {"setresgid(100)", "setresuid(1000)", "capset(none)", "prctl(NO_NEW_PRIVS)"},
       1000,
       100},
      {"set-user-ID root with a forged SUDO_UID",
       {1000, 0, 100, 100, true, {{"SUDO_UID", "0"}, {"SUDO_GID", "0"}}},
       {"setresgid(100)", "setresuid(1000)", "capset(none)", "prctl(NO_NEW_PRIVS)"},
       1000,
       100},
      {"set-group-ID",
       {1000, 1000, 100, 5, false, {}},
       {"setresgid(100)", "setresuid(1000)", "capset(none)", "prctl(NO_NEW_PRIVS)"},
       1000,
       100},
      {"capability-only binary",
       {1000, 1000, 100, 100, true, {}},
       {"capset(none)", "prctl(NO_NEW_PRIVS)"},
       1000,
       100},
  };
  for (const Case& c : cases) {
    FakeIdentity fake(c.start);
    const Status dropped = DropPrivileges(fake);
    EXPECT_TRUE(dropped) << c.how << ": " << (dropped ? "" : dropped.message());
    EXPECT_EQ(fake.calls(), c.calls) << c.how;
    EXPECT_EQ(fake.now().uid, c.uid) << c.how;
    EXPECT_EQ(fake.now().euid, c.uid) << c.how;
    EXPECT_EQ(fake.now().gid, c.gid) << c.how;
    EXPECT_EQ(fake.now().egid, c.gid) << c.how;
    EXPECT_FALSE(fake.now().capabilities) << c.how;
  }
}

TEST(DropPrivilegesTest, AFailedCallStopsAtOnceWithItsReason) {
  // This start needs all five calls, so each of them can be refused in turn.
  const FakeIdentity::Start sudo{0, 0, 0, 0, true, {{"SUDO_UID", "1000"}, {"SUDO_GID", "100"}}};
  struct Case {
    std::string refused;
    // Includes the refused call: with capset refused, three calls succeed and the fourth fails,
    // which makes 4. A larger count would mean that the drop went on after the failure.
    size_t calls_made;
    std::string message;
  };
  const std::vector<Case> cases{
      {"setgroups(0)", 1, "cannot drop privileges: setgroups: Operation not permitted"},
      {"setresgid(100)", 2, "cannot drop privileges: setresgid(100): Operation not permitted"},
      {"setresuid(1000)", 3, "cannot drop privileges: setresuid(1000): Operation not permitted"},
      {"capset(none)", 4, "cannot drop privileges: capset: Operation not permitted"},
      {"prctl(NO_NEW_PRIVS)", 5,
       "cannot drop privileges: PR_SET_NO_NEW_PRIVS: Operation not permitted"},
  };
  for (const Case& c : cases) {
    FakeIdentity fake(sudo);
    fake.Refuse(c.refused);
    const Status dropped = DropPrivileges(fake);
    ASSERT_FALSE(dropped) << c.refused;
    EXPECT_EQ(dropped.message(), c.message);
    EXPECT_EQ(dropped.failure().error_number, EPERM);
    EXPECT_EQ(fake.calls().size(), c.calls_made) << c.refused;
  }
  // The ids must be read and checked before the first system call. "12ab" begins with digits, so a
  // parser that stops at the first letter would wrongly accept it as user 12.
  FakeIdentity bad_ids({0, 0, 0, 0, true, {{"SUDO_UID", "12ab"}, {"SUDO_GID", "100"}}});
  const Status refused = DropPrivileges(bad_ids);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("SUDO_UID"), std::string::npos);
  EXPECT_TRUE(bad_ids.calls().empty()) << "nothing is half done";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
