#include "rewrite/LineRewriter.h"
