// A store file reaching up into the program, and one naming a header bare.
#include "store/Low.h"
#include "shell/Top.h"
#include "Low.h"
#include "common/Base.h"
#include <card/Side.h>
#include "store/../shell/Top.h"
#include "store/TopLink.h"
#include <store/above/Top.h>
