#pragma once
// Emscripten's OpenAL has no alext.h: the OpenAL Soft extension names the
// sound layer asks for, with OpenAL Soft's values. The browser answers that
// it has none of these, and the layer then does without them.
#include <AL/al.h>
#include <AL/alc.h>

#define AL_SOURCE_DISTANCE_MODEL 0x200
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406

typedef ALCdevice*(*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar* deviceName);
typedef void(*LPALCRENDERSAMPLESSOFT)(ALCdevice* device, ALCvoid* buffer,
                                                    ALCsizei samples);
