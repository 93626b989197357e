#include "refs/ReferenceSet.h"
