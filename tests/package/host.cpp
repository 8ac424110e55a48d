// A host linked against the installed package: calls one export of each linkage.
#include <Vormelio.h>

#include <stdio.h>
#include <string.h>

int main() {
    char saida[9] = "";
    unsigned char area[3] = {1, 2, 3};
    CrcCabecalho((char *)"abc", area, 3, saida);
    printf("%s\n", saida);
    return strlen(saida) == 8 ? 0 : 1;
}
