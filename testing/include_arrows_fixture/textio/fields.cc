#include "vrl/model.h"
#include "textio/fields.h"
