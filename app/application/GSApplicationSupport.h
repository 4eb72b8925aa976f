#pragma once
// Start-up of the framework services.

#include "foundation/object/GSObject.h"

// Runs the start-up steps of the framework services on the main thread; 0 when all succeeded,
// else the status of the first step that failed.
[[nodiscard]] GSStatus StartFrameworkServices();

// Ends the framework services when the application closes (writes what must be kept). Answers
// the text that tells the user what could not be kept (empty when all was).
GSString StopFrameworkServices();
