// The program's entry: until the main window exists it starts the application's services (the
// string tables above all) and answers its version and usage.

#include "app/application/GSApplication.h"
#include "app/application/GSProgramOutput.h"

#include <cstdio>

int main(int argc, char** argv)
{
    int status = 0;
    if (RunProgramOption(argc, argv, stdout, stderr, status))
        return status;
    // The start-up needs the string tables of the user-interface language; without them the
    // program cannot run (the error has been printed).
    GSApplication application;
    if (application.BeginStartUp() != 0)
        return 1;
    PrintProgramUsage(stdout);
    application.ApplicationWillClose();
    return FinishProgramOutput(stdout, stderr, 0);
}
