// A host of both libraries: bytes that are not a certificate give no
// context and leave the failure for the host to read; libVormelio takes the
// certificate library's contexts (and refuses none at all).
#include <Vormelio.h>
#include <VormelioCert.h>

#include <stdio.h>

int main() {
    const unsigned char bytes[2] = {0x30, 0x00};
    if (CriarContextoCertificado(bytes, 2) != NULL) return 1;
    if (UltimoErroCertificado() == 0 || TextoUltimoErroCertificado()[0] == '\0') return 2;
    char info[100], msg[200];
    int tamanho = sizeof info;
    if (ObterInfoICP_brasil(NULL, info, &tamanho, msg, sizeof msg) != -1) return 3;
    printf("%s", msg);
    return 0;
}
