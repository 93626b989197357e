#include "basictext/TextFile.h"
