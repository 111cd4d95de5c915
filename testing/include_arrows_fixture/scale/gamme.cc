#include "textio/fields.h"
#include "search/zero.h"
#include "nowhere/x.h"
