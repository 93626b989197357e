#include "basictext/BasicText.h"
