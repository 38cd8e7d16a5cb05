// A game folder reaching into the process on top: the layering check must name it.
#include "app/options.h"
