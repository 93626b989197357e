#include "console/ProgressDisplay.h"
