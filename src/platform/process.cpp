// Process and thread ids.
#include "platform/process.h"

#include <sys/types.h>
#include <unistd.h>

int ObterIdProcesso(void) {
    return (int)getpid();
}

int ObterIdThread(void) {
    return (int)gettid();
}
