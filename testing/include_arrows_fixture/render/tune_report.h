#include "tuner/tuning.h"
#include "tuner/tune.h"
#include "render/html/svg.h"
