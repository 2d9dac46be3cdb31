#include "Database.h"

sql::Database gdbData;
