#pragma once
// The program's data files (marker files, camera tables, shipped lists): a data file is looked
// up by name in the program folder, then the common data folder (the program's "Defaults"
// folder), then the user settings folder; the first folder that holds the file counts.

#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSString.h"

// The data file of a name with the first extension of a pattern list ("*.txt;*.csv"; an empty
// list adds none). With search the first existing file of the three folders, or an empty spec
// when none holds it; without search the file's place in the user settings folder.
GSFileSpec FindDataFile(bool search, const GSString& name, const GSString& patterns);
