#include "rewrite/LineCombiner.h"
