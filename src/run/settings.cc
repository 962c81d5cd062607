#include "run/settings.h"

// Placeholder until the configuration reader lands: the argument only.
Settings LoadSettings(Console&, const std::string& argument) {
  Settings settings;
  settings.configPath = argument;
  return settings;
}
