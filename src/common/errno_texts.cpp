// Look-up of the error-number texts for the errno values of this system.
//
// Rows 1 to 34 carry the classic numbers, which Linux shares. The rows above
// them follow the classic socket numbering (35 EWOULDBLOCK ... 71 EREMOTE,
// 91 SYSNOTREADY ... 105 EREFUSED), where Linux uses other numbers. Linux
// numbers are therefore mapped by meaning before the look-up:
//
//   Linux errno                  row   Linux errno                 row
//   EINPROGRESS     115  ->  36        ENETRESET      102  ->  52
//   EALREADY        114  ->  37        ECONNABORTED   103  ->  53
//   ENOTSOCK         88  ->  38        ECONNRESET     104  ->  54
//   EDESTADDRREQ     89  ->  39        ENOBUFS        105  ->  55
//   EMSGSIZE         90  ->  40        EISCONN        106  ->  56
//   EPROTOTYPE       91  ->  41        ENOTCONN       107  ->  57
//   ENOPROTOOPT      92  ->  42        ESHUTDOWN      108  ->  58
//   EPROTONOSUPPORT  93  ->  43        ETOOMANYREFS   109  ->  59
//   ESOCKTNOSUPPORT  94  ->  44        ETIMEDOUT      110  ->  60
//   EOPNOTSUPP       95  ->  45        ECONNREFUSED   111  ->  61
//   EPFNOSUPPORT     96  ->  46        ELOOP           40  ->  62
//   EAFNOSUPPORT     97  ->  47        ENAMETOOLONG    36  ->  63
//   EADDRINUSE       98  ->  48        EHOSTDOWN      112  ->  64
//   EADDRNOTAVAIL    99  ->  49        EHOSTUNREACH   113  ->  65
//   ENETDOWN        100  ->  50        ENOTEMPTY       39  ->  66
//   ENETUNREACH     101  ->  51        EUSERS          87  ->  68
//   EDQUOT          122  ->  69        ESTALE         116  ->  70
//   EREMOTE          66  ->  71        ECANCELED      125  ->  96
//
// EAGAIN (= EWOULDBLOCK) is 11 and ENOSPC 28 on both sides, so they need no
// mapping. Any other number goes to the row labelled with that very number
// when that row has no text (labels 72 to 90 and 113 to 255), so the label
// still tells the number; a number with neither gets the fixed text.
#include "common/errno_texts.h"

#include <errno.h>

extern const char *const TabelaMensagensErrno[];
extern const int QuantidadeMensagensErrno;


static int LinhaDoErrno(int numero);

const char *MensagensErrno(int numero) {
    return TextoLinhaErrno(LinhaDoErrno(numero));
}

const char *TextoLinhaErrno(int linha) {
    if (linha < 0 || linha >= QuantidadeMensagensErrno) return MensagemErrnoDesconhecido;
    return TabelaMensagensErrno[linha];
}

// The row for a system error number, or -1 when it has none.
static int LinhaDoErrno(int numero) {
    struct Mapeamento {
        int numero;
        int linha;
    };
    static const Mapeamento mapeamento[] = {
        {EINPROGRESS, 36},     {EALREADY, 37},        {ENOTSOCK, 38},
        {EDESTADDRREQ, 39},    {EMSGSIZE, 40},        {EPROTOTYPE, 41},
        {ENOPROTOOPT, 42},     {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44},
        {EOPNOTSUPP, 45},      {EPFNOSUPPORT, 46},    {EAFNOSUPPORT, 47},
        {EADDRINUSE, 48},      {EADDRNOTAVAIL, 49},   {ENETDOWN, 50},
        {ENETUNREACH, 51},     {ENETRESET, 52},       {ECONNABORTED, 53},
        {ECONNRESET, 54},      {ENOBUFS, 55},         {EISCONN, 56},
        {ENOTCONN, 57},        {ESHUTDOWN, 58},       {ETOOMANYREFS, 59},
        {ETIMEDOUT, 60},       {ECONNREFUSED, 61},    {ELOOP, 62},
        {ENAMETOOLONG, 63},    {EHOSTDOWN, 64},       {EHOSTUNREACH, 65},
        {ENOTEMPTY, 66},       {EUSERS, 68},          {EDQUOT, 69},
        {ESTALE, 70},          {EREMOTE, 71},         {ECANCELED, 96},
    };
    if (numero >= 0 && numero <= 34) return numero;
    for (const Mapeamento &m : mapeamento)
        if (m.numero == numero) return m.linha;
    // The empty rows whose label is the number itself.
    if (numero >= 72 && numero <= 90) return numero;
    if (numero >= 113 && numero <= 255) return numero - 7;
    return -1;
}
