// Local time from the system clock and the time zone in force.
#include "platform/clock.h"

#include <string.h>
#include <time.h>

// Both public functions pass an instant to Preencher, which breaks it down with localtime_r and
// shifts the fields to calendar numbering; ObterHoraLocal ignores its result.
static int Preencher(time_t instante, int milissegundo, HoraLocal *hora) {
    struct tm partes;
    int convertido = localtime_r(&instante, &partes) != nullptr;
    if (!convertido) memset(&partes, 0, sizeof partes);
    // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2.
    hora->ano = partes.tm_year + 1900;
    hora->mes = partes.tm_mon + 1;
    hora->dia = partes.tm_mday;
    hora->hora = partes.tm_hour;
    hora->minuto = partes.tm_min;
    hora->segundo = partes.tm_sec;
    hora->milissegundo = milissegundo;
    return convertido ? 0 : -1;
}

void ObterHoraLocal(HoraLocal *hora) {
    struct timespec agora;
    clock_gettime(CLOCK_REALTIME, &agora);
    Preencher(agora.tv_sec, (int)(agora.tv_nsec / 1000000), hora);
}

int HoraLocalDeInstante(int64_t segundos, HoraLocal *hora) {
    return Preencher((time_t)segundos, 0, hora);
}
