#include <string>
#include "vrl/error.h"
#include "base/errors.h"
