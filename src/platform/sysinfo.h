// The machine and its system: the current user's name, the computer's
// name, and the version record from which the system's description is made.
#ifndef VORMELIO_PLATFORM_SYSINFO_H
#define VORMELIO_PLATFORM_SYSINFO_H

#include <stdint.h>

// Platform ids of the version record.
#define PLATAFORMA_WIN32S 0u
#define PLATAFORMA_WIN32_WINDOWS 1u
#define PLATAFORMA_WIN32_NT 2u
#define PLATAFORMA_LINUX 0x100u

// Product types.
#define PRODUTO_ESTACAO 1u
#define PRODUTO_CONTROLADOR_DOMINIO 2u
#define PRODUTO_SERVIDOR 3u

// Processor architectures.
#define ARQUITETURA_X86 0u
#define ARQUITETURA_ARM 5u
#define ARQUITETURA_ITANIUM 6u
#define ARQUITETURA_X64 9u
#define ARQUITETURA_ARM64 12u
#define ARQUITETURA_DESCONHECIDA 0xFFFFu

// Suite mask bits.
#define SUITE_ENTERPRISE 0x0002u
#define SUITE_DATACENTER 0x0080u
#define SUITE_PESSOAL 0x0200u
#define SUITE_BLADE 0x0400u
#define SUITE_SERVIDOR_ARMAZENAMENTO 0x2000u
#define SUITE_SERVIDOR_COMPUTACAO 0x4000u
#define SUITE_SERVIDOR_DOMESTICO 0x8000u

// Everything the description of the system is made from.
typedef struct VersaoSistema {
    uint32_t plataforma;
    uint32_t maior;
    uint32_t menor;
    uint32_t build;
    char csd[128];             // service-pack text
    uint8_t tipoProduto;       // 0 when only the basic record was given
    uint16_t mascaraSuite;     // 0 when only the basic record was given
    uint16_t arquitetura;      // native processor architecture
    int temTipoEdicao;         // 1 when the system reports a product edition
    uint32_t tipoEdicao;       // the product edition type
    int servidorR2;            // the R2 indicator metric
} VersaoSistema;

// The user name of the process's effective user. 0, or -1 with errno
// (ENOENT when the user has no name).
int ObterNomeUsuario(char *nome, int tamanho);

// The computer's name (the host name). 0, or -1 with errno.
int ObterNomeComputador(char *nome, int tamanho);

// The version record of the running system, zeroed first. On Linux the
// platform is PLATAFORMA_LINUX, with major, minor and build taken from the
// leading numbers of the kernel release, the service-pack text from the
// release text, workstation as the product type, no suite bits, no edition
// and the architecture from the machine name. 0, or -1 with errno.
int ObterVersaoSistema(VersaoSistema *versao);

#endif
