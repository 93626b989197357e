#include "refs/ProtectSet.h"
