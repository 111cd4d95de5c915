#include "tuner/tuning.h"
#include "vrl/tune.h"
#include "render/html/svg.h"
