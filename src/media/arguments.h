// The sixteen caller arguments that generation and update both take, as
// the caller gave them.
#ifndef VORMELIO_MEDIA_ARGUMENTS_H
#define VORMELIO_MEDIA_ARGUMENTS_H

struct ArgumentosMidia {
    char *ListaArquivos;
    // The media file: the output of a generation, the media an update
    // rewrites in place.
    union {
        char *ArquivoSaida;
        char *NomeArquivo;
    };
    char *ArquivoComprovante;
    char *TipoClasse;
    char *TipoDocumento;
    char *DescricaoDocumento;
    char *ChaveSeguranca;
    char *OpcoesFuncionamento;
    char *VersaoMaior;
    char *VersaoMenor;
    char *VersaoRevisao;
    char *UFDestino;
    char *InfoAdicionais;
    char *Senha;
    char *msg;
    int tamMsg;
};

#endif
