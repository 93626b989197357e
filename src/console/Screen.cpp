#include "console/Screen.h"
