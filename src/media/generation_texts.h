// The messages of media generation, verbatim, and the reserved device names.
#ifndef VORMELIO_MEDIA_GENERATION_TEXTS_H
#define VORMELIO_MEDIA_GENERATION_TEXTS_H

extern const char MsgGerFaltouLista[];
extern const char MsgGerFaltouSaida[];
extern const char MsgGerJaExiste[];
extern const char MsgGerNomeLongo[];
extern const char MsgGerSemEntradas[];
extern const char MsgGerNaoExiste[];
extern const char MsgGerNomeReservado[];
extern const char MsgGerFaltouExtensao[];
extern const char MsgGerFaltouClasse[];
extern const char MsgGerClasseInvalida[];
extern const char MsgGerFaltouTipoDocumento[];
extern const char MsgGerFaltouDescricao[];
extern const char MsgGerFaltouChave[];
extern const char MsgGerFaltouOpcoes[];
extern const char MsgGerAutenticacaoInvalida[];
extern const char MsgGerCarimboInvalido[];
extern const char MsgGerFaltouUF[];
extern const char MsgGerFaltouMemoria[];
extern const char MsgGerErroCompactacao[];
extern const char MsgGerErroStat[];
extern const char MsgGerErroAbertura[];
extern const char MsgGerErroLeitura[];
extern const char MsgGerFaltouEspaco[];
extern const char MsgGerErroEspaco[];
extern const char MsgGerErroCriar[];
extern const char MsgGerErroAbrir[];
extern const char MsgGerErroLeituraArquivo[];
extern const char MsgGerErroGravacao[];
extern const char MsgGerGravacaoIncompleta[];
extern const char MsgGerErroRemover[];
extern const char MsgGerErroMidia[];
extern const char FormatoComentarioZip[];

// The names a file may not carry (compared without regard to case).
enum { QuantidadeNomesReservados = 23 };
extern const char *const NomesReservados[QuantidadeNomesReservados];

// Fixed texts of the class and the archive's temporary name.
extern const char ClassePadrao[];     // "CL_PADRAO"
extern const char ClasseEspecial[];   // "CL_ESPECIAL"
// Temporaries: the fixed start of their names ("G_Zuv_"), then 16
// unpredictable hexadecimal digits, then ".temp" (and ".temp2" for the
// update's new media).
extern const char PrefixoTemporario[];
extern const char SufixoTemporario[];
extern const char SufixoTemporario2[];
extern const char SufixoPastaAssinaturas[];  // ".sig": the signature files' folder

#endif
