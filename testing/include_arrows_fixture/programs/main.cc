#include "render/results.h"
#include "engine/run.h"
