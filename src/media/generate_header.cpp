// The values a generation writes: the 14-line parameter record, scrambled
// and measured, and the header's fields known before the archive is built,
// the library's own version among them.
#include <stdlib.h>
#include <string.h>

#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"

// Turns one set of arguments into two outputs held in the context: a scrambled parameter area and
// a partly filled header describing it. The record must be scrambled before it is hashed, because
// the header's digest covers the stored bytes. The header's CRC is not written here, since fields
// still to come lie within the bytes it covers.
static const char *PresenteOuVazio(const char *valor) { return TextoPresente(valor) ? valor : ""; }
static const char *NaoVazio(const char *valor) { return valor && valor[0] ? valor : ""; }

int MontarCabecalhoGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    // CompactarArquivosGeracao encrypts according to SenhaEmVigor, so this must run before the
    // archive is built.
    DefinirSenhaEmVigor(a->Senha);

    const char *valores[LinhasRegistroParametros] = {
        a->ListaArquivos,       a->ArquivoSaida,          g->CaminhoComprovante,
        a->TipoClasse,          a->TipoDocumento,         NaoVazio(a->DescricaoDocumento),
        a->ChaveSeguranca,      a->OpcoesFuncionamento,   NaoVazio(a->VersaoMaior),
        NaoVazio(a->VersaoMenor), NaoVazio(a->VersaoRevisao), PresenteOuVazio(a->UFDestino),
        PresenteOuVazio(a->InfoAdicionais), PresenteOuVazio(a->Senha)};
    int64_t tamanho = TamanhoRegistroParametros(valores);
    // The size is at least 28 (fourteen CR LF pairs), so only the -1 for an oversized record fails
    // this test; it ends in the out-of-memory message too.
    char *plano = tamanho > 0 ? (char *)malloc((size_t)tamanho) : nullptr;
    g->Parametros = plano ? (unsigned char *)malloc((size_t)tamanho) : nullptr;
    if (!g->Parametros) {
        free(plano);
        FormatarMensagem(a->msg, a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    FormatarRegistroParametros(valores, plano);
    // The cast cannot overflow: the size is at most 999,999,999, which also fits the nine-digit
    // field.
    g->TamanhoParametros = (int32_t)tamanho;
    Encripto(plano, g->Parametros, g->TamanhoParametros);
    free(plano);

    unsigned char *c = g->Cabecalho;
    GravarFixosCabecalho(c);
    unsigned char resumo[16];
    CalcularMD5(g->Parametros, (size_t)g->TamanhoParametros, resumo);
    GravarCampoNumero(c, CampoTamanhoParametros, g->TamanhoParametros);
    GravarCampoResumo(c, CampoResumoParametros, resumo);

    // GravarCampoTexto adds no padding, so a short value keeps whatever the header already held
    // after it.
    GravarCampoTexto(c, CampoClasse, a->TipoClasse);
    GravarCampoTexto(c, CampoTipoDocumento, a->TipoDocumento);
    char autenticacao[2] = {a->OpcoesFuncionamento[0], '\0'};
    GravarCampoTexto(c, CampoAutenticacao, autenticacao);
    // Options "01" give authentication '0' and stamp '1'; with "0" alone, index 1 reads the NUL
    // and the stamp stays blank.
    GravarCampoTexto(c, CampoCarimbo, a->OpcoesFuncionamento[1] == '1' ? "1" : " ");
    GravarCampoTexto(c, CampoDescricao, a->DescricaoDocumento);
    GravarCampoTexto(c, CampoVersaoMaior, a->VersaoMaior);
    GravarCampoTexto(c, CampoVersaoMenor, a->VersaoMenor);
    GravarCampoTexto(c, CampoVersaoRevisao, a->VersaoRevisao);
    GravarCampoTexto(c, CampoUFDestino, a->UFDestino);
    GravarCampoTexto(c, CampoChaveSeguranca, a->ChaveSeguranca);
    GravarCampoTexto(c, CampoInfoAdicionais, a->InfoAdicionais);
    GravarCampoTexto(c, CampoSenha, a->Senha);

    // On failure the parameter area stays allocated in the context.
    if (ObterVersaoDll(VersaoDll1, VersaoDll2, VersaoDll3, a->msg, a->tamMsg) != 0) return 1;
    GravarCampoTexto(c, CampoVersaoDll1, VersaoDll1);
    GravarCampoTexto(c, CampoVersaoDll2, VersaoDll2);
    GravarCampoTexto(c, CampoVersaoDll3, VersaoDll3);
    return 0;
}
