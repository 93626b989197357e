#include "refs/ReferenceScanner.h"
