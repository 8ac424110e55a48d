// User, computer and system version from the password database and uname.
#include "platform/sysinfo.h"

#include "platform/paths.h"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

// Fills the caller's storage with the effective user's name, the host name or a version record,
// returning 0, or -1 with errno. The two name functions empty the buffer before asking the system,
// so a failed lookup leaves an empty string, and both end in CopiarNomeInteiro. The version record
// comes from a single uname call, whose machine text a small table turns into an architecture
// number.
static uint16_t ArquiteturaDaMaquina(const char *maquina);

int ObterNomeUsuario(char *nome, int tamanho) {
    if (!nome || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    nome[0] = '\0';
    long sugestao = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, and 16384 bytes are used then.
    size_t tamanhoArea = sugestao > 0 ? (size_t)sugestao : 16384;
    char *area = (char *)malloc(tamanhoArea);
    if (!area) {
        errno = ENOMEM;
        return -1;
    }
    struct passwd registro;
    struct passwd *achado = nullptr;
    // The error comes back as the result, not in errno, and an unknown user is 0 with achado null,
    // reported below as ENOENT. The strings of registro lie inside area, so area is freed only
    // after the copy.
    int erro = getpwuid_r(geteuid(), &registro, area, tamanhoArea, &achado);
    int resultado;
    if (erro == 0 && achado && achado->pw_name && achado->pw_name[0]) {
        resultado = CopiarNomeInteiro(achado->pw_name, nome, (size_t)tamanho);
        erro = errno;
    } else {
        resultado = -1;
        erro = erro ? erro : ENOENT;
    }
    free(area);
    if (resultado != 0) errno = erro;
    return resultado;
}

int ObterNomeComputador(char *nome, int tamanho) {
    if (!nome || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    nome[0] = '\0';
    struct utsname sistema;
    if (uname(&sistema) != 0) return -1;
    return CopiarNomeInteiro(sistema.nodename, nome, (size_t)tamanho);
}

int ObterVersaoSistema(VersaoSistema *versao) {
    if (!versao) {
        errno = EINVAL;
        return -1;
    }
    memset(versao, 0, sizeof *versao);
    struct utsname sistema;
    if (uname(&sistema) != 0) return -1;
    unsigned maior = 0, menor = 0, build = 0;
    // Parsing stops at the first mismatch and leaves the rest 0: "6.8.0-45-generic" gives 6, 8 and
    // 0.
    sscanf(sistema.release, "%u.%u.%u", &maior, &menor, &build);
    versao->plataforma = PLATAFORMA_LINUX;
    versao->maior = maior;
    versao->menor = menor;
    versao->build = build;
    snprintf(versao->csd, sizeof versao->csd, "%s", sistema.release);
    versao->tipoProduto = PRODUTO_ESTACAO;
    versao->arquitetura = ArquiteturaDaMaquina(sistema.machine);
    return 0;
}

static uint16_t ArquiteturaDaMaquina(const char *maquina) {
    static const struct {
        const char *nome;
        uint16_t arquitetura;
    } maquinas[] = {
        {"x86_64", ARQUITETURA_X64},   {"i386", ARQUITETURA_X86},    {"i486", ARQUITETURA_X86},
        {"i586", ARQUITETURA_X86},     {"i686", ARQUITETURA_X86},    {"ia64", ARQUITETURA_ITANIUM},
        {"aarch64", ARQUITETURA_ARM64}, {"armv7l", ARQUITETURA_ARM}, {"armv6l", ARQUITETURA_ARM},
    };
    for (const auto &m : maquinas)
        if (strcmp(maquina, m.nome) == 0) return m.arquitetura;
    return ARQUITETURA_DESCONHECIDA;
}
