#ifndef VANDRELL_TESTING_BBS_TREE_H_
#define VANDRELL_TESTING_BBS_TREE_H_

#include <sys/types.h>

#include <string>
#include <string_view>

#include "testing/config_text.h"
#include "testing/program_run.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"

/// A BBS of a test's own, in a scratch directory where the program runs:
/// the configuration file VANDRELL.CFG, the user file
/// node1/MWORK/USERS.DAT and the bulletin's directory text/, which the
/// default configuration names.  Made with that configuration and no user
/// file; the test writes the rest.
///
///   BbsTree bbs{"faults"};
///   bbs.WriteConfig({.threshold = "100"});
///   bbs.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
///   const ProcessResult result = RunHeadless(bbs.Run());
///   EXPECT_EQ(ReadFile(bbs.BulletinPath()), ...);
///
/// The directory's `mode` and `parent` are those of its ScratchDir: a
/// tree that a child running as 'nobody' must reach is made 0755 below
/// kEveryonesTmp.
class BbsTree {
 public:
  explicit BbsTree(std::string_view label, mode_t mode = 0700,
                   std::string_view parent = {});

  /// Writes the configuration file.  Fails the current test fatally when
  /// it cannot.
  void WriteConfig(const ConfigText& config) const;
  /// Writes the user file, readable by every user.  Fails the current test
  /// when it cannot.
  void WriteUsers(const UserFileBuilder& users) const;

  /// The program run in the tree with the argument "vandrell", which finds
  /// VANDRELL.CFG.
  ProgramRun Run() const;

  const ScratchDir& dir() const { return dir_; }
  std::string ConfigPath() const { return dir_.Path("VANDRELL.CFG"); }
  std::string UsersPath() const { return dir_.Path("node1/MWORK/USERS.DAT"); }
  std::string TextDir() const { return dir_.Path("text"); }
  /// Where the default configuration's bulletin goes.
  std::string BulletinPath() const { return dir_.Path("text/TOP15.BBS"); }

 private:
  ScratchDir dir_;
};

/// How a headless run in a BbsTree ends when the default configuration's
/// bulletin cannot be created: the last rows of its screen, from the
/// "Creating" line through the fatal error 5 report.
inline constexpr std::string_view kBulletinNotCreatedReport =
    "Creating TEXT\\TOP15.BBS...Vandrell\n"
    "Error Code 5.\n"
    "Error creating TEXT\\TOP15.BBS.\n"
    "Please make sure that Line 4 of your configuration file\n"
    "specifies the correct path to the bullet you would like\n"
    "to make.\n";

#endif  // VANDRELL_TESTING_BBS_TREE_H_
