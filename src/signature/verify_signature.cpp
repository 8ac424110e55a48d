// Verification of a detached PKCS #7 signature: the signature file, then
// the signed bytes chunk by chunk, then the checks of the expected digest,
// the signature with the certificate the message carries, and that
// certificate's validity period.
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "platform/cert_context.h"
#include "platform/cert_error.h"
#include "platform/certstore.h"
#include "platform/signed_message.h"
#include "signature/signature.h"
#include "signature/signature_messages.h"

// Keeps one decoding message per thread between calls, and this pointer is the whole state: null
// means that no verification is open. The start sets it, the updates feed it, and the end reads
// type, content, hash and signer out of the same message. A failure while it is open closes it and
// puts null back, so the next update or end answers E#C5313 until a new start. The one-call
// variant at the bottom goes through the same pointer and therefore closes a verification in
// progress on its thread.
thread_local MensagemCripto *ContextoVerificacao = nullptr;

namespace {

enum { TamanhoResumo = 32, TamanhoNome = 3000 };

// What the end holds besides the message.
struct RecursosFinal {
    // Allocated with malloc and owned here until the certificate is found; null in a field means
    // there is nothing to release.
    void *infoAssinante;
    RepositorioCertificados *repositorio;
    PCCERT_CONTEXT certificado;
};

// Putting null back makes a second call harmless, which the start and the abandon rely on.
void FecharContexto(void) {
    if (ContextoVerificacao) FecharMensagem(ContextoVerificacao);
    ContextoVerificacao = nullptr;
}

// The message (none when formato is null) is written before the releases
// can change the error it tells. -1.
int FalharFinal(RecursosFinal *r, char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));

// Serves every failing exit of the end once a message is open. A null formato keeps a text the
// caller has already written to msg. The releases run from the certificate to its store to the
// message, the reverse of the order they were obtained in.
int FalharFinal(RecursosFinal *r, char *msg, int tamMsg, const char *formato, ...) {
    if (formato) {
        va_list argumentos;
        va_start(argumentos, formato);
        FormatarMensagemLista(msg, tamMsg, formato, argumentos);
        va_end(argumentos);
    }
    if (r->certificado) LiberarContextoCertificado(r->certificado);
    if (r->repositorio) FecharRepositorioCertificados(r->repositorio);
    free(r->infoAssinante);
    FecharContexto();
    return -1;
}

// A parameter of at most 32 bytes: its length, or -1 when it cannot be read.
int LerParametroCurto(uint32_t parametro, unsigned char *valor) {
    // Goes in as the room in valor and comes back as the length read.
    uint32_t tamanho = TamanhoResumo;
    if (ObterParametroMensagem(ContextoVerificacao, parametro, 0, valor, &tamanho) != 0) return -1;
    return (int)tamanho;
}

// The expected bytes must open valor: with n 16 and tamanho 20 the first 16 are compared, with
// tamanho 15 the answer is false before memcmp reads anything. Callers pass n of 1 or more, as a
// negative one would become a huge size_t.
bool PrefixoIgual(const unsigned char *esperado, int n, const unsigned char *valor, int tamanho) {
    return n <= tamanho && memcmp(esperado, valor, (size_t)n) == 0;
}

}  // namespace

int IniciarVerificacaoAssinatura(char *msg, int tamMsg) {
    // A verification that its caller abandoned is closed first.
    FecharContexto();
    ContextoVerificacao = AbrirMensagemParaDecodificar();
    if (!ContextoVerificacao) {
        FormatarMensagem(msg, tamMsg, MSG_E5300, ERRO_CERTIFICADO);
        return -1;
    }
    return 0;
}

int AtualizarVerificacaoAssinatura(int final, const unsigned char *bytes, uint32_t quantidade, char *msg,
                                   int tamMsg) {
    if (!ContextoVerificacao) {
        // Never started, or closed by an earlier failure.
        FormatarMensagem(msg, tamMsg, MSG_E5313);
        return -1;
    }
    // The count is returned as an int, so 2147483648 bytes or more are refused before reaching the
    // message. The error is set by hand there, because E#C5307 prints the last one.
    int ok = quantidade <= (uint32_t)INT_MAX ? AtualizarMensagem(ContextoVerificacao, bytes, quantidade, final) == 0
                                             : (DefinirErroCertificado(ERRO_CERT_PARAMETRO), 0);
    if (!ok) {
        FormatarMensagem(msg, tamMsg, MSG_E5307, ERRO_CERTIFICADO);
        FecharContexto();
        return -1;
    }
    return (int)quantidade;
}

int FinalizarVerificacaoAssinatura(const char *md5Esperado, char *msg, int tamMsg) {
    if (!ContextoVerificacao) {
        FormatarMensagem(msg, tamMsg, MSG_E5313);
        return -1;
    }
    RecursosFinal r = {nullptr, nullptr, nullptr};
    unsigned char esperado[TamanhoResumo];
    int n = md5Esperado ? HexaParaBytes(md5Esperado, (int)strlen(md5Esperado), esperado, TamanhoResumo) : 0;

    // The chunks came with final 0, so this empty update with final 1 is what marks the end of the
    // signed bytes; the parameters are read only after it.
    if (AtualizarMensagem(ContextoVerificacao, nullptr, 0, 1) != 0) return FalharFinal(&r, msg, tamMsg, MSG_E5308, ERRO_CERTIFICADO);
    unsigned char tipo[TamanhoResumo];
    int tamTipo = LerParametroCurto(PARAM_MSG_TIPO, tipo);
    if (tamTipo != (int)sizeof(uint32_t)) return FalharFinal(&r, msg, tamMsg, MSG_E5309, ERRO_CERTIFICADO);
    uint32_t tipoMensagem;
    // Copied because a byte array need not be aligned for a uint32_t.
    memcpy(&tipoMensagem, tipo, sizeof tipoMensagem);
    if (tipoMensagem != MSG_ASSINADA) {
        FormatarMensagem(msg, tamMsg, MSG_E5310, (int)tipoMensagem, MSG_ASSINADA);
        return FalharFinal(&r, msg, tamMsg, nullptr);
    }

    // Content and computed hash: a failure leaves a note and the end goes on.
    unsigned char conteudo[TamanhoResumo], hash[TamanhoResumo];
    int tamConteudo = LerParametroCurto(PARAM_MSG_CONTEUDO, conteudo);
    if (tamConteudo < 0) FormatarMensagem(msg, tamMsg, MSG_E5311, ERRO_CERTIFICADO);
    int tamHash = LerParametroCurto(PARAM_MSG_HASH_CALCULADO, hash);
    if (tamHash < 0) FormatarMensagem(msg, tamMsg, MSG_E5312, ERRO_CERTIFICADO);

    if (md5Esperado && md5Esperado[0] && n >= 1) {
        // Content bytes take precedence; the computed hash is compared only when the content is
        // empty or unreadable, for example tamConteudo 0 and tamHash 16.
        if (tamConteudo >= 1) {
            if (!PrefixoIgual(esperado, n, conteudo, tamConteudo)) {
                FormatarMensagem(msg, tamMsg, MSG_E5325);
                return FalharFinal(&r, msg, tamMsg, nullptr);
            }
        } else if (tamHash >= 1) {
            if (!PrefixoIgual(esperado, n, hash, tamHash)) {
                FormatarMensagem(msg, tamMsg, MSG_E5326);
                return FalharFinal(&r, msg, tamMsg, nullptr);
            }
        }
    }

    uint32_t tamInfo = 0;
    // Asked twice: with a null area for the size, then with an area of that size.
    if (ObterParametroMensagem(ContextoVerificacao, PARAM_MSG_INFO_CERT_ASSINANTE, 0, nullptr, &tamInfo) != 0)
        return FalharFinal(&r, msg, tamMsg, MSG_E5316, ERRO_CERTIFICADO);
    // malloc(0) may return null, which would pass for lack of memory, hence at least 1 byte.
    if (!(r.infoAssinante = malloc(tamInfo ? tamInfo : 1))) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return FalharFinal(&r, msg, tamMsg, MSG_E5317, ERRO_CERTIFICADO);
    }
    if (ObterParametroMensagem(ContextoVerificacao, PARAM_MSG_INFO_CERT_ASSINANTE, 0, r.infoAssinante, &tamInfo) != 0)
        return FalharFinal(&r, msg, tamMsg, MSG_E5317, ERRO_CERTIFICADO);
    if (!(r.repositorio = AbrirRepositorioMensagem(ContextoVerificacao))) return FalharFinal(&r, msg, tamMsg, MSG_E5318, ERRO_CERTIFICADO);
    r.certificado = ObterCertificadoDoTitular(r.repositorio, (const DadosCertificado *)r.infoAssinante);
    free(r.infoAssinante);
    // FalharFinal frees this field too, so it must be null from here on.
    r.infoAssinante = nullptr;
    if (!r.certificado) return FalharFinal(&r, msg, tamMsg, MSG_E5319, ERRO_CERTIFICADO);
    char nome[TamanhoNome];
    // The name itself is not used further; a result of 1 or less ends the verification.
    if (ObterNomeCertificado(r.certificado, NOME_EXIBICAO_SIMPLES, 0, nome, sizeof nome) <= 1)
        return FalharFinal(&r, msg, tamMsg, MSG_E5320, ERRO_CERTIFICADO);

    // The signer is known: the notes do not survive.
    if (msg && tamMsg > 0) msg[0] = '\0';
    if (VerificarAssinaturaMensagem(ContextoVerificacao, r.certificado->info) != 0)
        return FalharFinal(&r, msg, tamMsg, MSG_E5321, ERRO_CERTIFICADO);
    // Zero means inside the validity period, a negative value before it and a positive one after
    // it.
    int validade = VerificarValidadeTempo(0, r.certificado->info);
    if (validade != 0) {
        FormatarMensagem(msg, tamMsg, "%s", validade < 0 ? MSG_ANTES_VALIDADE : MSG_APOS_VALIDADE);
        return FalharFinal(&r, msg, tamMsg, nullptr);
    }
    LiberarContextoCertificado(r.certificado);
    FecharRepositorioCertificados(r.repositorio);
    FecharContexto();
    return 0;
}

void AbandonarVerificacaoAssinatura(void) { FecharContexto(); }

// Takes the signature in a single update, hence final 1 at once. On an early -1 *semConteudo is
// left untouched; semConteudo itself may be null.
int VerificarAssinaturaCompleta(const unsigned char *bytes, uint32_t quantidade, int *semConteudo, char *msg,
                                int tamMsg) {
    FecharContexto();
    if (!(ContextoVerificacao = AbrirMensagemParaDecodificar())) {
        FormatarMensagem(msg, tamMsg, MSG_E5301, ERRO_CERTIFICADO);
        return -1;
    }
    if (AtualizarMensagem(ContextoVerificacao, bytes, quantidade, 1) != 0) {
        FormatarMensagem(msg, tamMsg, MSG_E5302, ERRO_CERTIFICADO);
        FecharContexto();
        return -1;
    }
    unsigned char valor[TamanhoResumo];
    uint32_t tipo;
    if (LerParametroCurto(PARAM_MSG_TIPO, valor) != (int)sizeof tipo) {
        FormatarMensagem(msg, tamMsg, MSG_E5303, ERRO_CERTIFICADO);
        FecharContexto();
        return -1;
    }
    memcpy(&tipo, valor, sizeof tipo);
    if (tipo != MSG_ASSINADA) {
        FormatarMensagem(msg, tamMsg, MSG_E5304, (int)tipo, MSG_ASSINADA);
        FecharContexto();
        return -1;
    }
    int tamConteudo = LerParametroCurto(PARAM_MSG_CONTEUDO, valor);
    if (tamConteudo < 0) FormatarMensagem(msg, tamMsg, MSG_E5305, ERRO_CERTIFICADO);
    // Overwrites the content in valor, since only the two lengths matter here.
    int tamHash = LerParametroCurto(PARAM_MSG_HASH_CALCULADO, valor);
    if (tamHash < 0) FormatarMensagem(msg, tamMsg, MSG_E5306, ERRO_CERTIFICADO);
    if (semConteudo) *semConteudo = tamConteudo <= 0 ? 1 : 0;
    FecharContexto();
    // A hash that cannot be read also gives 0, with E#C5306 left in msg; -1 is kept for a message
    // that cannot be opened or decoded, or is of another type.
    return tamHash > 0 ? tamHash : 0;
}
