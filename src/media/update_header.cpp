// The rebuilt header's argument fields and the library's version.
#include "media/update.h"

#include "media/version.h"

#include <string.h>

static void SubstituirCampo(unsigned char *cabecalho, CampoCabecalho campo, const char *valor);

int PreencherCabecalhoAtualizacao(ContextoAtualizacao *c) {
    unsigned char *h = c->Cabecalho;
    char autenticacao[2] = {c->TipoAutenticacao, '\0'};
    char carimbo[2] = {c->IndicacaoCarimbo, '\0'};

    GravarFixosCabecalho(h);
    SubstituirCampo(h, CampoClasse, c->TipoClasse);
    SubstituirCampo(h, CampoTipoDocumento, c->TipoDocumento);
    SubstituirCampo(h, CampoAutenticacao, autenticacao);
    SubstituirCampo(h, CampoDescricao, c->DescricaoDocumento);
    SubstituirCampo(h, CampoVersaoMaior, c->VersaoMaior);
    SubstituirCampo(h, CampoVersaoMenor, c->VersaoMenor);
    SubstituirCampo(h, CampoVersaoRevisao, c->VersaoRevisao);
    SubstituirCampo(h, CampoUFDestino, c->UFDestino);
    SubstituirCampo(h, CampoChaveSeguranca, c->ChaveSeguranca);
    SubstituirCampo(h, CampoCarimbo, carimbo);
    SubstituirCampo(h, CampoInfoAdicionais, c->InfoAdicionais);
    SubstituirCampo(h, CampoSenha, c->SenhaMidia);

    if (ObterVersaoDll(VersaoDll1, VersaoDll2, VersaoDll3, c->msg, c->tamMsg) != 0) return 1;
    SubstituirCampo(h, CampoVersaoDll1, VersaoDll1);
    SubstituirCampo(h, CampoVersaoDll2, VersaoDll2);
    SubstituirCampo(h, CampoVersaoDll3, VersaoDll3);
    return 0;
}

// A value that is given takes the whole field, blank-padded as a new media
// has it, so that no character of a longer old value stays behind; a null or
// empty value leaves the field as the old media has it.
static void SubstituirCampo(unsigned char *cabecalho, CampoCabecalho campo, const char *valor) {
    if (!valor || !valor[0]) return;
    LimparCampo(cabecalho, campo);
    GravarCampoTexto(cabecalho, campo, valor);
}
