#include "fangjia.h"
