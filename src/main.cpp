#include "cli/commands.h"
#include "command_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/processors.h"
#include "tarvo.h"

int main(int argc, char** argv) {
    tarvo::platform::rememberStartedAs(argc > 0 ? argv[0] : nullptr);
    // Any argument is answered without a console set-up, a database or a window of any kind.
    if (argc > 1) {
        try {
            const auto args = tarvo::platform::commandLineArguments(argc, argv);
            if (tarvo::cli::runsCommand(args)) {
                // A script's command leaves no temporary file behind and never dies of a closed pipe.
                tarvo::platform::endCleanlyOnInterrupt();
                tarvo::qrmaker::ColourQrGenerator qr;
                const auto folders = tarvo::calendar::holidayFolders(tarvo::platform::services().data->holidays());
                tarvo::cli::Context context{
                    tarvo::cli::standardStreams(),
                    qr,
                    [] { return tarvo::platform::services().clock->now(); },
                    [&folders] { return tarvo::calendar::loadHolidayCalendar(folders); },
                    tarvo::platform::usableProcessors(),
                    [&folders](int year) { return tarvo::calendar::loadHolidayCalendarFor(folders, year); },
                    {},
                    &tarvo::platform::memoryRoom,
                    folders.festivalTable};
                return tarvo::cli::runCommand(args, context);
            }
            const auto answer = tarvo::readCommandLine(args);
            if (!answer.runMenu) {
                if (!answer.out.empty()) tarvo::platform::writeStandardStream(answer.out, false);
                if (!answer.err.empty()) tarvo::platform::writeStandardStream(answer.err, true);
                return answer.status;
            }
        } catch (...) {
            return 2;  // out of memory reading the arguments: nothing sensible to print
        }
    }
    return tarvo::run_program();
}
