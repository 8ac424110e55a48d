// The volume serial number of the drive that holds the host program.
#ifndef VORMELIO_HOST_INFO_H
#define VORMELIO_HOST_INFO_H

#include <stdint.h>

// 0 with the serial number, or -1 with a message in msg.
int ObterNumeroSerie(uint32_t *numeroSerie, char *msg, int tamMsg);

#endif
