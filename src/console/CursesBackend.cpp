#include "console/ScreenBackend.h"
