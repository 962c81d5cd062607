#ifndef VANDRELL_TESTING_BOARDS_SCHEMA_H_
#define VANDRELL_TESTING_BOARDS_SCHEMA_H_

#include <string>

/// What a real JSON Schema validator, Debian's python3-jsonschema (draft
/// 2020-12, date-time formats checked where it can), finds wrong with
/// `json` against the boards' schema docs/vandrell-boards.schema.json:
/// a line for each fault, with where it is; empty when `json` is valid.
/// A schema that is itself not valid, or a validator that cannot be run,
/// is reported the same way.
std::string BoardsSchemaViolations(const std::string& json);

#endif  // VANDRELL_TESTING_BOARDS_SCHEMA_H_
