#pragma once
// The working database of the open settings set and its lifecycle.
#include "Sqlite.h"

#include <QString>

// The shared connection to the working database. Screens open it when they
// load; the main menu closes it when they return. gsbResetGlobals() closes it.
extern sql::Database gdbData;
