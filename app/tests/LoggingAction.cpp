/*
 * Keeps the one log that every LoggingAction writes its marks to.
 */
#include "app/tests/LoggingAction.h"

GS_IMPLEMENT_RUNTIME_CLASS(LoggingAction, GSActionObject)

std::vector<std::string>& ActionLog()
{
    static std::vector<std::string> log;
    return log;
}
