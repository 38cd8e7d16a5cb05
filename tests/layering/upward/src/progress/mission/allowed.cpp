// The mission controllers may use services: the layering check must not name this.
#include "services/ads_manager.h"
