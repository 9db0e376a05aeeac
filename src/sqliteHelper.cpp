#include "sqliteHelper.h"
