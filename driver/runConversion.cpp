/*
 * Turns a conversion's OutputError or std::exception into one error line and status 1; other
 * thrown types pass through.
 */
#include "runConversion.h"

#include <exception>
#include <new>

#include "OutputError.h"
#include "messages.h"

namespace driver {

int runConversion(const Tool& tool, const std::function<void()>& conversion) {
    // Handlers are tried in order, so std::bad_alloc has to stay ahead of its base std::exception.
    try {
        conversion();
        return 0;
    } catch (const fileio::OutputError& error) {
        printError(outputFailure(tool, error));
    } catch (const std::bad_alloc&) {
        printError("Out of memory");
    } catch (const std::exception& error) {
        printError(error.what());
    }
    return 1;
}

}  // namespace driver
