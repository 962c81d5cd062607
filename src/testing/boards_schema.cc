/*
 * Validates JSON by writing it to a scratch file and running a Python script on it. The script
 * prints one line per violation, so its output is the result, and empty output means valid. A
 * nonzero exit becomes a message of its own, so that a validator that did not run does not pass
 * for a clean result.
 */
#include "testing/boards_schema.h"

#include "testing/headless_run.h"
#include "testing/scratch_dir.h"

namespace {

// Debian's own Python, where python3-jsonschema is installed, whatever
// other Python comes first on the PATH.
constexpr char kPython[] = "/usr/bin/python3";

// With -c, argv[1] is the schema and argv[2] the document. Violations are printed and leave the
// exit code 0; an invalid schema raises in check_schema, which ends Python with a nonzero code.
constexpr char kValidate[] = R"(
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1], encoding='utf-8'))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(
    schema, format_checker=jsonschema.FormatChecker())
with open(sys.argv[2], encoding='utf-8') as document:
    instance = json.load(document)
for error in validator.iter_errors(instance):
    where = '/'.join(str(part) for part in error.absolute_path)
    print('/' + where + ': ' + error.message)
)";

}  // namespace

std::string BoardsSchemaViolations(const std::string& json) {
  const ScratchDir dir{"boards-schema"};
  const std::string document = dir.Write("boards.json", json);
  const ProcessResult run = RunHeadless(
      {kPython,
       {"-c", kValidate,
        std::string(VANDRELL_SOURCE_DIR) + "/docs/vandrell-boards.schema.json",
        document},
       ""});
  if (run.exitCode != 0) {
    return "the validator failed (exit " + std::to_string(run.exitCode) +
           "; is python3-jsonschema installed?): " + run.standardError;
  }
  return run.standardOutput;
}
