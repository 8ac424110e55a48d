// AcharCertificadoAssinatura: the first certificate of a store whose
// key-provider information names a signature key.
#include <stdlib.h>

#include "platform/cert_context.h"
#include "platform/certstore.h"
#include "signature/signature.h"

// Walks the store and returns the first certificate whose key-provider information gives the
// signature key specification, or null when there is none. The property is asked for twice, first
// for its size and then for its content; a certificate that fails either step, or the allocation,
// is passed over.
PCCERT_CONTEXT AcharCertificadoAssinatura(RepositorioCertificados *repositorio) {
    for (PCCERT_CONTEXT c = EnumerarCertificados(repositorio, nullptr); c; c = EnumerarCertificados(repositorio, c)) {
        uint32_t tamanho = 0;
        if (ObterPropriedadeCertificado(c, PROPRIEDADE_INFO_PROVEDOR_CHAVE, nullptr, &tamanho) != 0) continue;
        InfoProvedorChave *info = (InfoProvedorChave *)malloc(tamanho);
        bool assinatura = info &&
                          ObterPropriedadeCertificado(c, PROPRIEDADE_INFO_PROVEDOR_CHAVE, info, &tamanho) == 0 &&
                          info->especificacaoChave == ESPECIFICACAO_ASSINATURA;
        free(info);
        if (assinatura) return c;
    }
    return nullptr;
}
