// Any bytes as a configuration file.  A run either gets its settings or
// ends with a report (RunEnd, codes 4 or 6, or a runtime failure when the
// medium fails); nothing else, never a crash or a hang.  The same bytes are
// also read from memory with a medium that fails at their end, and the
// exclusion list is made from the file's reading for a few users.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_reading.h"
#include "config/settings.h"
#include "console/model_console.h"
#include "console/run_end.h"
#include "fuzz/scratch_dir.h"
#include "ranking/exclusion.h"
#include "users/user_record.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

bool HasLowerCase(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

void CheckSettings(const Settings& s) {
  for (const std::string* code :
       {&s.frameColour, &s.headingColour, &s.nameColour, &s.valueColour}) {
    Require(code->size() == 4 && code->starts_with("@X0"), "colour code");
  }
  Require(s.node1Dir.ends_with('\\') && s.node1Dir.size() <= 256,
          "node-1 directory");
  Require(s.userFilePath == s.node1Dir + "MWORK\\USERS.DAT", "user file path");
  Require(s.bulletinPath.ends_with(".BBS") && s.bulletinPath.size() <= 259 &&
              !HasLowerCase(s.bulletinPath),
          "bulletin path");
}

// A medium failing with EIO ends the run with 100, the code of a failed
// read whose number would be taken for one of the program's own.
void CheckReport(int exitCode, bool mediumMayFail) {
  const bool expected =
      exitCode == 4 || exitCode == 6 || (mediumMayFail && exitCode == 100);
  Require(expected, "a report other than fatal error 4 or 6");
}

// The settings lines from memory, the read past their end failing.
void ReadFromFailingMedium(std::string_view bytes) {
  ModelConsole console;
  Settings settings;
  settings.configPath = "FUZZ.CFG";
  try {
    const ConfigReading reading = ReadConfigBytes(bytes, EIO);
    ReadSettingsLines(console, reading, settings);
    ValidateColourCodes(console, settings);
    DerivePaths(settings);
    CheckSettings(settings);
  } catch (const RunEnd& end) {
    CheckReport(end.exitCode, true);
  }
}

void ReadExclusionList(const Settings& settings, const ConfigReading& reading,
                       std::string_view bytes) {
  // A user who is not excluded by level, named after the first bytes of the
  // input, and two fixed names: every list line is compared for each.
  std::string fromInput(bytes.substr(0, 40));
  fromInput = fromInput.substr(0, fromInput.find('\0'));
  for (const std::string& name :
       {fromInput, std::string(), std::string("JOHN DOE")}) {
    ModelConsole console;
    UserRecord user;
    user.name = name;
    user.securityLevel =
        static_cast<std::int16_t>(settings.securityThreshold - 1);
    ExclusionList list(reading);
    try {
      ApplyExclusionRules(console, user, settings, list);
    } catch (const RunEnd&) {
      Require(false, "the exclusion list of a readable file failed");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WriteScratchFile("FUZZ.CFG", bytes);
  ModelConsole console;
  try {
    ConfigReading reading;
    const Settings settings =
        LoadSettings(console, ScratchDir() + "/fuzz", reading);
    Require(settings.configPath.ends_with("/FUZZ.CFG"), "configuration path");
    Require(console.screen() == Screen(), "settings read with output");
    CheckSettings(settings);
    ReadExclusionList(settings, reading, bytes);
  } catch (const RunEnd& end) {
    CheckReport(end.exitCode, false);
  }
  ReadFromFailingMedium(bytes);
  return 0;
}
