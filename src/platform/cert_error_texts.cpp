// Texts of the certificate services' own error codes.
#include "platform/cert_error.h"

#include <stddef.h>

namespace {

// Turns the services' own error codes into fixed messages. A constant table pairs each code with a
// text ending in a line break, and TextoErroCertificado searches it from the start.
struct TextoErro {
    uint32_t codigo;
    const char *texto;
};

const TextoErro textosErro[] = {
    {ERRO_CERT_MAIS_DADOS, "Há mais dados do que cabem na área fornecida.\n"},
    {ERRO_CERT_PARAMETRO, "Parâmetro inválido.\n"},
    {ERRO_CERT_MEMORIA, "Memória insuficiente.\n"},
    {ERRO_CERT_NAO_ACHADO, "Objeto ou propriedade não encontrado.\n"},
    {ERRO_CERT_SEM_CHAVE, "O certificado não tem chave privada associada.\n"},
    {ERRO_CERT_CHAVE_DIFERENTE, "A chave privada não corresponde ao certificado.\n"},
    {ERRO_CERT_CODIFICACAO, "Codificação ASN.1 inválida.\n"},
    {ERRO_CERT_MENSAGEM, "A mensagem não aceita esta operação no estado atual.\n"},
    {ERRO_CERT_TIPO_MENSAGEM, "Operação inválida para o tipo da mensagem.\n"},
    {ERRO_CERT_ALGORITMO, "Algoritmo de resumo desconhecido.\n"},
    {ERRO_CERT_INDICE, "Índice inválido.\n"},
    {ERRO_CERT_SEM_ASSINANTE, "Assinante não encontrado na mensagem.\n"},
    {ERRO_CERT_HASH, "O resumo assinado não confere com o do conteúdo.\n"},
    {ERRO_CERT_ASSINATURA, "A assinatura não é válida.\n"},
};

}  // namespace

// The loop bound comes from the array, so a new code needs just a new row. An unlisted code yields
// an empty string, not NULL, because DefinirErroCertificado passes the result on to strlen. The
// text is static and must not be freed.
const char *TextoErroCertificado(uint32_t codigo) {
    for (size_t i = 0; i < sizeof textosErro / sizeof textosErro[0]; i++)
        if (textosErro[i].codigo == codigo) return textosErro[i].texto;
    return "";
}
