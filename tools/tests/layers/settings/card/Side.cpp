// Within its own layer and downwards only: kept.
#include "card/Side.h"
#include "store/Low.h"
#include <screens/Form.h>
#include <vector>
#include <sys/socket.h>
