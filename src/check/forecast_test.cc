// vandrell --check against the run itself, on a generated set of
// configurations: every way of writing the configuration crossed with every
// state of the user file and of the bulletin's place, from a valid one to
// missing paths, unwritable ones, /proc, /sys and a read-only or full file
// system.  For each, the check must forecast exactly how the run then
// ends: its exit code, its reason on standard error and how many warnings
// it gives; and the check must leave the tree as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/config_text.h"
#include "testing/headless_run.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// A configuration being made: its text, the tree it runs in, and how.
struct Arrangement {
  BbsTree& bbs;
  ConfigText config;
  // The configuration is not written: the variant has put its own there.
  bool keepConfigFile = false;
  // The configuration comes through a pipe, as standard input, and is
  // named /dev/stdin.
  bool throughPipe = false;
  bool asNobody = false;
  std::unique_ptr<SmallDisk> disk;
  // `ulimit -f`, in bytes; 0 for none.
  rlim_t fileSizeLimit = 0;
};

// One state of one part of the setup; `arrange` returns false where it
// cannot be made here (no small disk), and the combination is passed over.
struct Variant {
  const char* what;
  std::function<bool(Arrangement&)> arrange;
};

const std::vector<Variant>& ConfigVariants() {
  static const std::vector<Variant> variants = {
      {"a valid configuration", [](Arrangement&) { return true; }},
      {"a byte-order mark and a line feed in the list",
       [](Arrangement& a) {
         a.config.list = "GUEST USER\nBOB\r\n";
         a.config.node1 = "\xEF\xBB\xBF" + a.config.node1;
         return true;
       }},
      {"line 10 not a number",
       [](Arrangement& a) {
         a.config.threshold = "ten";
         return true;
       }},
      {"a bad colour code",
       [](Arrangement& a) {
         a.config.nameColour = "@x0A";
         return true;
       }},
      {"no configuration file",
       [](Arrangement& a) {
         a.keepConfigFile = true;
         fs::remove(a.bbs.ConfigPath());
         return true;
       }},
      {"a directory for a configuration file",
       [](Arrangement& a) {
         a.keepConfigFile = true;
         fs::remove(a.bbs.ConfigPath());
         fs::create_directory(a.bbs.ConfigPath());
         return true;
       }},
      {"through a pipe",
       [](Arrangement& a) {
         a.throughPipe = true;
         return true;
       }},
  };
  return variants;
}

const std::vector<Variant>& UserFileVariants() {
  static const std::vector<Variant> variants = {
      {"users left out by level and by name",
       [](Arrangement& a) {
         a.bbs.WriteUsers(UserFileBuilder()
                              .Add({.name = "SYSOP", .securityLevel = 255})
                              .Add({.name = "GUEST USER", .calls = 3})
                              .Add({.name = "ANNA", .calls = 9}));
         return true;
       }},
      {"no user file", [](Arrangement&) { return true; }},
      {"no node-1 directory",
       [](Arrangement& a) {
         a.config.node1 = "node9";
         return true;
       }},
      {"a directory for a user file",
       [](Arrangement& a) {
         fs::create_directories(a.bbs.UsersPath());
         return true;
       }},
      {"an empty user file",
       [](Arrangement& a) {
         a.bbs.WriteUsers(UserFileBuilder());
         return true;
       }},
      {"a user file only root may read",
       [](Arrangement& a) {
         a.bbs.WriteUsers(UserFileBuilder().Add({.name = "ANNA"}));
         a.asNobody = true;
         return ::chmod(a.bbs.UsersPath().c_str(), 0600) == 0;
       }},
  };
  return variants;
}

const std::vector<Variant>& BulletinVariants() {
  const auto at = [](std::string bulletin) {
    return [bulletin](Arrangement& a) {
      a.config.bulletin = bulletin;
      return true;
    };
  };
  static const std::vector<Variant> variants = {
      {"a new bulletin", [](Arrangement&) { return true; }},
      {"a file-size limit below the bulletin's size",
       [](Arrangement& a) {
         a.fileSizeLimit = 1024;
         return true;
       }},
      {"an old bulletin with a second name under a file-size limit",
       [](Arrangement& a) {
         WriteFile(a.bbs.BulletinPath(), "old");
         a.fileSizeLimit = 1024;
         return ::link(a.bbs.BulletinPath().c_str(),
                       a.bbs.dir().Path("text/OTHER").c_str()) == 0;
       }},
      {"an old bulletin",
       [](Arrangement& a) {
         WriteFile(a.bbs.BulletinPath(), "old");
         return true;
       }},
      {"an old bulletin with a second name",
       [](Arrangement& a) {
         WriteFile(a.bbs.BulletinPath(), "old");
         return ::link(a.bbs.BulletinPath().c_str(),
                       a.bbs.dir().Path("text/OTHER").c_str()) == 0;
       }},
      {"no bulletin directory",
       [](Arrangement& a) {
         fs::remove_all(a.bbs.TextDir());
         return true;
       }},
      {"a file for the bulletin's directory",
       [](Arrangement& a) {
         fs::remove_all(a.bbs.TextDir());
         WriteFile(a.bbs.TextDir(), "a file");
         return true;
       }},
      {"a directory for a bulletin",
       [](Arrangement& a) {
         fs::create_directories(a.bbs.BulletinPath());
         return true;
       }},
      {"an old bulletin nobody may write",
       [](Arrangement& a) {
         WriteFile(a.bbs.BulletinPath(), "old", 0444);
         return true;
       }},
      {"a directory the runner may not write, an old bulletin it may",
       [](Arrangement& a) {
         WriteFile(a.bbs.BulletinPath(), "old", 0666);
         a.asNobody = true;
         return ::chmod(a.bbs.TextDir().c_str(), 0555) == 0;
       }},
      {"a directory the runner may not write, no bulletin",
       [](Arrangement& a) {
         a.asNobody = true;
         return ::chmod(a.bbs.TextDir().c_str(), 0555) == 0;
       }},
      {"in /proc", at("/proc/top15")},
      {"in /sys", at("/sys/top15")},
      {"in /dev/pts", at("/dev/pts/top15")},
      {"a drive letter", at("C:\\TRIBBS\\TEXT\\TOP15")},
      {"a read-only file system",
       [](Arrangement& a) {
         a.disk = std::make_unique<SmallDisk>(a.bbs.TextDir(), 0755);
         if (!a.disk->mounted()) return false;
         WriteFile(a.bbs.BulletinPath(), "old");
         return a.disk->MakeReadOnly();
       }},
      {"a full file system",
       [](Arrangement& a) {
         a.disk = std::make_unique<SmallDisk>(a.bbs.TextDir(), 0755);
         if (!a.disk->mounted()) return false;
         a.disk->Fill("FILLER");
         return true;
       }},
      {"an old bulletin with a second name on a full file system",
       [](Arrangement& a) {
         a.disk = std::make_unique<SmallDisk>(a.bbs.TextDir(), 0755);
         if (!a.disk->mounted()) return false;
         WriteFile(a.bbs.BulletinPath(), "old");
         if (::link(a.bbs.BulletinPath().c_str(),
                    a.bbs.dir().Path("text/OTHER").c_str()) != 0) {
           return false;
         }
         a.disk->Fill("FILLER");
         return true;
       }},
  };
  return variants;
}

// Every name in the tree, and of each file its size, its time of change
// and the room it takes on the disk: a check must leave them so.  (A
// directory's time changes where the file system makes no unnamed files.)
std::vector<std::string> TreeOf(const BbsTree& bbs) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(bbs.dir().path())) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      names.push_back(entry.path().string());
      continue;
    }
    names.push_back(entry.path().string() + " " + std::to_string(info.st_size) +
                    " " + std::to_string(info.st_mtim.tv_sec) + "." +
                    std::to_string(info.st_mtim.tv_nsec) + " " +
                    std::to_string(info.st_blocks));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The program run in the tree with `options`, as the arrangement says.
ProcessResult RunIn(const Arrangement& a, std::vector<std::string> options) {
  options.push_back(a.throughPipe ? "/dev/stdin" : "vandrell");
  ChildRestriction restriction = [] {};
  int ends[2] = {-1, -1};
  if (a.throughPipe) {
    // The whole configuration fits the pipe before the program starts.
    const std::string text = a.config.Text();
    if (::pipe(ends) != 0 || ::write(ends[1], text.data(), text.size()) !=
                                 static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "no pipe for the configuration";
    }
    ::close(ends[1]);
    restriction = DescriptorAs(ends[0], STDIN_FILENO);
  }
  const ChildRestriction asNobody = RunAsUser(kNobody, kNobody);
  const ChildRestriction fileSize = UlimitFileSize(a.fileSizeLimit);
  const ProcessResult result = RunHeadlessRestricted(
      {VANDRELL_BINARY, options, a.bbs.dir().path()}, [&] {
        restriction();
        if (a.fileSizeLimit != 0) fileSize();
        if (a.asNobody) asNobody();
      });
  if (ends[0] >= 0) ::close(ends[0]);
  return result;
}

std::size_t CountOf(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != text.npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// The last line of `text`, with the number of the process a path through
// /proc names taken out: each program has its own.
std::string LastLine(const std::string& text) {
  if (text.empty()) return {};
  const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const std::size_t start = text.rfind('\n', end - 1);
  return std::regex_replace(
      text.substr(start == std::string::npos ? 0 : start + 1,
                  end - (start == std::string::npos ? 0 : start + 1)),
      std::regex("/proc/[0-9]+/"), "/proc/N/");
}

TEST(ForecastTest, TheCheckForecastsHowEveryRunOfTheSetEnds) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run as nobody and mount small disks";
  }
  int combinations = 0;
  int passedOver = 0;
  for (const Variant& config : ConfigVariants()) {
    for (const Variant& users : UserFileVariants()) {
      for (const Variant& bulletin : BulletinVariants()) {
        SCOPED_TRACE(std::string(config.what) + " / " + users.what + " / " +
                     bulletin.what);
        BbsTree bbs{"forecast", 0755, kEveryonesTmp};
        Arrangement a{bbs,   {.threshold = "100", .list = "GUEST USER\r\n"},
                      false, {},
                      false, nullptr};
        if (!users.arrange(a) || !bulletin.arrange(a) || !config.arrange(a)) {
          ++passedOver;
          continue;
        }
        if (!a.keepConfigFile) bbs.WriteConfig(a.config);
        ++combinations;
        const std::vector<std::string> before = TreeOf(bbs);
        const ProcessResult check = RunIn(a, {"--check"});
        EXPECT_EQ(TreeOf(bbs), before) << "the check changed the tree";
        const ProcessResult run = RunIn(a, {});

        const std::size_t warnings =
            CountOf(run.standardError, "vandrell: warning: ");
        const int forecast =
            run.exitCode == 0 && warnings > 0 ? 7 : run.exitCode;
        EXPECT_EQ(check.exitCode, forecast)
            << check.standardOutput << "\n--- the run:\n"
            << run.standardOutput << run.standardError;
        if (run.exitCode != 0) {
          // The run's reason, its last line, closes the check's account.
          EXPECT_EQ(LastLine(check.standardOutput), LastLine(run.standardError))
              << check.standardOutput;
        } else if (warnings > 0) {
          EXPECT_NE(check.standardOutput.find(
                        "with " + std::to_string(warnings) + " warning"),
                    std::string::npos)
              << check.standardOutput << "\n--- the run:\n"
              << run.standardError;
        }
      }
    }
  }
  RecordProperty("combinations", combinations);
  RecordProperty("passed_over", passedOver);
}

}  // namespace
