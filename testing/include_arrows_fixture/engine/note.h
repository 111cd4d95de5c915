#include "scale/gamme.h"
  #  include "programs/console_run.h"  // upward
#include <vector>
