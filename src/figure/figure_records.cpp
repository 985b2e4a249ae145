#include "figure/figure_records.h"

