// The screens' base reaching one layer up.
#include "screens/Form.h"
#include "card/Side.h"
