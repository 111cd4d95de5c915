#include "textio/fields.h"
#include "modes/zero.h"
#include "nowhere/x.h"
