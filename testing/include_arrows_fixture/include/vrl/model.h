#include <string>
#include "vrl/error.h"
#include "textio/errors.h"
