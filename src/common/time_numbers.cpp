// Conversions of file times and times into numbers.
#include "common/text.h"
#include "platform/clock.h"

#include <time.h>

// 100-nanosecond steps between 1 January 1601 and 1 January 1970.
static const uint64_t DiferencaEpocas = 116444736000000000ULL;

int64_t FileTimeParaSegundos(uint32_t alta, uint32_t baixa) {
    uint64_t tempo = (uint64_t)alta << 32 | baixa;
    // Both branches round toward zero.
    if (tempo >= DiferencaEpocas) return (int64_t)((tempo - DiferencaEpocas) / 10000000u);
    return -(int64_t)((DiferencaEpocas - tempo) / 10000000u);
}

int64_t DataHoraNumerica(int64_t tempo) {
    if (tempo == 0) return 0;
    HoraLocal local;
    if (HoraLocalDeInstante(tempo, &local) != 0) return 0;
    int64_t numero = local.dia;
    numero = numero * 100 + local.mes;
    numero = numero * 100 + (local.ano - 2000);
    numero = numero * 100 + local.hora;
    numero = numero * 100 + local.minuto;
    numero = numero * 100 + local.segundo;
    return numero;
}
