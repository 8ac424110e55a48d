// AssinarArquivo: signs one input file with a certificate of the current
// user's store "My" into a detached PKCS #7 signature file beside the
// output media.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "common/text.h"
#include "platform/file_status.h"
#include "platform/cert_context.h"
#include "platform/cert_error.h"
#include "platform/certstore.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_write.h"
#include "platform/file_replace.h"
#include "platform/signed_message.h"
#include "signature/signature.h"
#include "signature/signature_messages.h"

namespace {

enum { TamanhoBloco = 20000, TamanhoNome = 3000, TamanhoMaximoCaminho = 300 };

const char OidMd5[] = "1.2.840.113549.2.5";

// What the call holds; released in the reverse order of acquisition.
struct Recursos {
    RepositorioCertificados *repositorio;
    PCCERT_CONTEXT certificado;
    ChavePrivada *chave;
    FILE *entrada;
    unsigned char *assinatura;
    MensagemCripto *mensagem;
};

void Liberar(Recursos *r) {
    if (r->mensagem) FecharMensagem(r->mensagem);
    free(r->assinatura);
    if (r->entrada) FecharStream(r->entrada);
    if (r->chave) LiberarChavePrivada(r->chave);
    if (r->certificado) LiberarContextoCertificado(r->certificado);
    if (r->repositorio) FecharRepositorioCertificados(r->repositorio);
    memset(r, 0, sizeof *r);
}

// A file's failure as the arguments of the messages that tell it: errno's
// number, the path and errno's text.
#define ERRO_ARQUIVO(caminho) (unsigned)errno, caminho, MensagensErrno(errno)

// The message is written before the releases can change the error it
// tells (the certificate services' last error, errno). -1.
int Falhar(Recursos *r, char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));

int Falhar(Recursos *r, char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    FormatarMensagemLista(msg, tamMsg, formato, argumentos);
    va_end(argumentos);
    Liberar(r);
    return -1;
}

// Finds the certificate by thumbprint (exactly 40 hexadecimal digits) or,
// otherwise, by subject text; no subject search follows a thumbprint search.
int AcharCertificado(Recursos *r, const char *id, char *msg, int tamMsg) {
    unsigned char hash[20];
    int caracteres = (int)strlen(id);
    bool porHash = caracteres == 40 && HexaParaBytes(id, caracteres, hash, (int)sizeof hash) == 20;
    r->certificado = porHash ? ProcurarCertificadoPorHash(r->repositorio, hash, (int)sizeof hash)
                             : ProcurarCertificadoPorTitular(r->repositorio, id);
    if (r->certificado) return 0;
    if (UltimoErroCertificado() != ERRO_CERT_NAO_ACHADO)
        return Falhar(r, msg, tamMsg, porHash ? MSG_E4525 : MSG_E4527, ERRO_CERTIFICADO);
    Liberar(r);
    FormatarMensagem(msg, tamMsg, porHash ? MSG_E4524 : MSG_E4526, id);
    return -1;
}

// Feeds the file to the message in blocks, the last one final. An empty
// file is fed as one final block of no bytes, which signs empty content.
int AlimentarMensagem(Recursos *r, const char *caminho, int64_t tamanho, char *msg, int tamMsg) {
    static_assert(TamanhoBloco == 20000, "the file is read in blocks of 20,000 bytes");
    unsigned char *bloco = (unsigned char *)malloc(TamanhoBloco);
    if (!bloco) {
        errno = ENOMEM;
        return Falhar(r, msg, tamMsg, MSG_E4510, ERRO_ARQUIVO(caminho));
    }
    int64_t restante = tamanho, posicao = 0;
    do {
        size_t lidos = restante > 0 ? LerStream(r->entrada, bloco, TamanhoBloco) : 0;
        if (ErroStream(r->entrada)) {
            free(bloco);
            return Falhar(r, msg, tamMsg, MSG_E4510, ERRO_ARQUIVO(caminho));
        }
        if (restante > 0 && lidos == 0) {
            // The file shrank after its size was taken.
            free(bloco);
            Liberar(r);
            FormatarMensagem(msg, tamMsg, MSG_E4515, caminho, (long long)posicao, (long long)tamanho);
            return -1;
        }
        restante -= (int64_t)lidos;
        if (AtualizarMensagem(r->mensagem, bloco, (uint32_t)lidos, restante <= 0) != 0) {
            uint32_t codigo = UltimoErroCertificado();
            char texto[512];
            snprintf(texto, sizeof texto, "%s", TextoUltimoErroCertificado());
            free(bloco);
            Liberar(r);
            FormatarMensagem(msg, tamMsg, MSG_E4511, codigo, (long long)posicao, texto);
            return -1;
        }
        posicao += (int64_t)lidos;
    } while (restante > 0);
    free(bloco);
    return 0;
}

// Closes the message, the key, the certificate and the store in this order;
// the first failure is reported, the rest is still released.
int LiberarEmOrdem(Recursos *r, char *msg, int tamMsg) {
    MensagemCripto *mensagem = r->mensagem;
    r->mensagem = nullptr;
    if (FecharMensagem(mensagem) != 0) return Falhar(r, msg, tamMsg, MSG_E4530, ERRO_CERTIFICADO);
    ChavePrivada *chave = r->chave;
    r->chave = nullptr;
    if (LiberarChavePrivada(chave) != 0) return Falhar(r, msg, tamMsg, MSG_E4531, ERRO_CERTIFICADO);
    LiberarContextoCertificado(r->certificado);
    r->certificado = nullptr;
    RepositorioCertificados *repositorio = r->repositorio;
    r->repositorio = nullptr;
    if (FecharRepositorioCertificados(repositorio) != 0) return Falhar(r, msg, tamMsg, MSG_E4532, ERRO_CERTIFICADO);
    return 0;
}

}  // namespace

int AssinarArquivo(ArquivosEntrada *registro, const char *pastaAssinatura, char *msg, int tamMsg) {
    Recursos r;
    memset(&r, 0, sizeof r);
    const char *entrada = registro->Arquivo.Caminho;
    if (!pastaAssinatura) pastaAssinatura = "";

    // The signature's path must fit the record's field.
    char caminhoAssinatura[sizeof registro->Assinatura.Caminho];
    int n = snprintf(caminhoAssinatura, sizeof caminhoAssinatura, "%s\\%s.%s", pastaAssinatura,
                     NomeBaseCaminho(entrada), EXTENSAO_ASSINATURA);
    if (n < 0 || n > TamanhoMaximoCaminho) {
        FormatarMensagem(msg, tamMsg, MSG_E4516, entrada, TamanhoMaximoCaminho);
        return -1;
    }

    if (!(r.repositorio = AbrirRepositorioCertificados("My"))) return Falhar(&r, msg, tamMsg, MSG_E4500, ERRO_CERTIFICADO);
    char id[sizeof registro->IdCertificado];
    snprintf(id, sizeof id, "%.*s", (int)sizeof id - 1, registro->IdCertificado);
    if (AcharCertificado(&r, id, msg, tamMsg) != 0) return -1;

    char nome[TamanhoNome];
    if (ObterNomeCertificado(r.certificado, NOME_EXIBICAO_SIMPLES, 0, nome, sizeof nome) <= 1)
        return Falhar(&r, msg, tamMsg, MSG_E4501, ERRO_CERTIFICADO);
    if (ObterNomeCertificado(r.certificado, NOME_RDN, 0, nome, sizeof nome) <= 1)
        return Falhar(&r, msg, tamMsg, MSG_E4502, ERRO_CERTIFICADO);

    uint32_t especificacao = 0;
    if (AdquirirChavePrivada(r.certificado, &r.chave, &especificacao) != 0)
        return Falhar(&r, msg, tamMsg, MSG_E4503, ERRO_CERTIFICADO);
    uint32_t tamInfo = 0;
    if (ObterPropriedadeCertificado(r.certificado, PROPRIEDADE_INFO_PROVEDOR_CHAVE, nullptr, &tamInfo) != 0)
        return Falhar(&r, msg, tamMsg, MSG_E4504, ERRO_CERTIFICADO);
    void *infoProvedor = malloc(tamInfo ? tamInfo : 1);
    int lida = infoProvedor ? ObterPropriedadeCertificado(r.certificado, PROPRIEDADE_INFO_PROVEDOR_CHAVE,
                                                          infoProvedor, &tamInfo)
                            : (DefinirErroCertificado(ERRO_CERT_MEMORIA), -1);
    free(infoProvedor);
    if (lida != 0) return Falhar(&r, msg, tamMsg, MSG_E4505, ERRO_CERTIFICADO);

    if (!(r.entrada = AbrirStreamLeitura(entrada))) return Falhar(&r, msg, tamMsg, MSG_E4506, ERRO_ARQUIVO(entrada));
    int64_t tamanho = 0;
    if (EstadoArquivo(entrada, &tamanho, nullptr, nullptr) != 0)
        return Falhar(&r, msg, tamMsg, MSG_E4507, ERRO_ARQUIVO(entrada));

    // One signer with MD5, its key used as the exchange key; its certificate
    // travels in the message.
    InfoAssinanteCodificacao assinante = {r.certificado->info, r.chave, ESPECIFICACAO_TROCA_CHAVES, OidMd5};
    DadosBinarios certificado = {r.certificado->tamanhoCodificado, r.certificado->bytesCodificados};
    InfoMensagemAssinada info = {1, &assinante, 1, &certificado};
    uint32_t tamAssinatura = CalcularTamanhoMensagemAssinada(&info, (uint32_t)tamanho);
    if (tamAssinatura == 0) return Falhar(&r, msg, tamMsg, MSG_E4508, ERRO_CERTIFICADO);
    if (!(r.assinatura = (unsigned char *)malloc(tamAssinatura))) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return Falhar(&r, msg, tamMsg, MSG_E4508, ERRO_CERTIFICADO);
    }
    if (!(r.mensagem = AbrirMensagemParaCodificar(&info))) return Falhar(&r, msg, tamMsg, MSG_E4509, ERRO_CERTIFICADO);

    if (AlimentarMensagem(&r, entrada, tamanho, msg, tamMsg) != 0) return -1;
    FecharStream(r.entrada);
    r.entrada = nullptr;

    if (ObterParametroMensagem(r.mensagem, PARAM_MSG_CONTEUDO, 0, r.assinatura, &tamAssinatura) != 0)
        return Falhar(&r, msg, tamMsg, MSG_E4512, ERRO_CERTIFICADO);
    if (LiberarEmOrdem(&r, msg, tamMsg) != 0) return -1;

    // The path goes into the record before the file is created.
    memcpy(registro->Assinatura.Caminho, caminhoAssinatura, (size_t)n + 1);
    // The file takes its name only when complete, so no partial signature
    // file stays behind; a link or FIFO at the name is refused, never
    // written through, and an existing signature file is replaced.
    ArquivoNovo saida;
    if (PrepararArquivoNovo(&saida, caminhoAssinatura, NovoSubstituir) != 0)
        return Falhar(&r, msg, tamMsg, MSG_E4513, ERRO_ARQUIVO(caminhoAssinatura));
    errno = 0;
    int32_t gravados = GravarDescritor(saida.descritor, r.assinatura, (int32_t)tamAssinatura);
    int erroGravacao = gravados != (int32_t)tamAssinatura ? (gravados < 0 && errno ? errno : EIO) : 0;
    int nomeado = 0;
    if (!erroGravacao) {
        if (ConcluirArquivoNovo(&saida, NovoSubstituir) == 0)
            nomeado = 1;
        else
            erroGravacao = errno ? errno : EIO;
    }
    if (FecharDescritor(saida.descritor) != 0 && !erroGravacao) erroGravacao = errno ? errno : EIO;
    saida.descritor = -1;
    DescartarArquivoNovo(&saida);
    if (erroGravacao) {
        if (nomeado) RemoverArquivo(caminhoAssinatura);
        errno = erroGravacao;
        return Falhar(&r, msg, tamMsg, MSG_E4514, ERRO_ARQUIVO(caminhoAssinatura));
    }
    Liberar(&r);
    return 0;
}
