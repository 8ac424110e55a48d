// The messages of the media update, verbatim; those of writing the new
// media are the generation's (media_write.cpp).
#ifndef VORMELIO_MEDIA_UPDATE_TEXTS_H
#define VORMELIO_MEDIA_UPDATE_TEXTS_H

extern const char MsgAtuFaltouLista[];
extern const char MsgAtuSemEntradas[];
extern const char MsgAtuExcessoArquivos[];
extern const char MsgAtuNaoExisteArquivo[];
extern const char MsgAtuFaltouExtensao[];
extern const char MsgAtuFaltouDescricao[];
extern const char MsgAtuFaltouChave[];
extern const char MsgAtuFaltouOpcoes[];
extern const char MsgAtuAutenticacaoInvalida[];
extern const char MsgAtuCarimboInvalido[];
extern const char MsgAtuFaltouUF[];
extern const char MsgAtuErroAbrir[];
extern const char MsgAtuErroLeitura[];
extern const char MsgAtuCabecalhoIncompleto[];
extern const char MsgAtuSenhaInvalida[];
extern const char MsgAtuCarimbada[];
extern const char MsgAtuNaoAchouDll[];
extern const char MsgAtuNaoAchouNomeDll[];
extern const char MsgAtuErroCriar[];
extern const char MsgAtuErroCompactacao[];
extern const char MsgAtuErroRemover[];
extern const char MsgAtuErroGravacaoMidia[];
extern const char MsgAtuErroMover[];
extern const char MsgAtuFaltouMemoria[];
extern const char MsgAtuMidiaEmUso[];
extern const char MsgAtuMidiaAlterada[];

#endif
