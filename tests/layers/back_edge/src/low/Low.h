/*
 * A low header that includes the high header and defines low(), returning 1.
 */
#pragma once

#include "high/High.h"

inline int low() {
    return 1;
}
