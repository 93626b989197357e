#include "basictext/PathLookup.h"
