// Local date and time.
#ifndef VORMELIO_PLATFORM_CLOCK_H
#define VORMELIO_PLATFORM_CLOCK_H

#include <stdint.h>

typedef struct HoraLocal {
    int ano;           // four digits
    int mes;           // 1 to 12
    int dia;           // 1 to 31
    int hora;          // 0 to 23
    int minuto;
    int segundo;
    int milissegundo;  // 0 to 999
} HoraLocal;

// The current local date and time, to the millisecond.
void ObterHoraLocal(HoraLocal *hora);

// The local date and time of an instant in seconds since 1970-01-01 00:00 UTC
// (milliseconds 0): 0, or -1 when the system cannot convert the instant
// (the fields then hold the conversion of zeroed parts: year 1900, month 1,
// day 0, 00:00:00).
int HoraLocalDeInstante(int64_t segundos, HoraLocal *hora);

#endif
