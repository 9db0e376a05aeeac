#pragma once
// The calendar's tools for scripts beside the one-date answers: working days counted and stepped
// over, many dates at once (`tarvo workday --count`, `--add`, `-`), a notice imported and a year
// exported (`tarvo holiday import`, `export`).
#include <string>
#include <vector>

#include "cli/commands.h"

namespace tarvo::cli {

/// `tarvo workday` with --count, --add or "-"; -1 when the arguments ask for none of them (the
/// one-date answer then reads them).
int runWorkdayTools(const std::vector<std::string>& args, Context& context);

/// `tarvo holiday import [-o FILE] NOTICE`; args[0] is "holiday", args[1] "import".
int runHolidayImport(const std::vector<std::string>& args, Context& context);

/// `tarvo holiday export YEAR`; args[0] is "holiday", args[1] "export".
int runHolidayExport(const std::vector<std::string>& args, Context& context);

}  // namespace tarvo::cli
