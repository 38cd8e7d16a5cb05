// An include that runs up from the platform: the layering check must name it.
#include "platform/engine/engine.h"
#include "content/scenes.h"
