// The media family's lock.
#include "media/media_lock.h"

TravaRecursiva TravaMidia = TRAVA_RECURSIVA_INICIAL;
