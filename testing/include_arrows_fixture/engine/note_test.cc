#include "programs/console_run.h"
