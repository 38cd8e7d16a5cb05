// progress/'s own files reaching up: the layering check must name both.
#include "progress/keys.h"
#include "services/ads_manager.h"
#include "progress/mission/mission_flow.h"
