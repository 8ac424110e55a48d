// Texts of the file, line and host helpers: trace lines and failure
// messages (E#C07xx), verbatim.
#ifndef VORMELIO_HOST_MESSAGES_H
#define VORMELIO_HOST_MESSAGES_H

// Trace and log lines.
#define TRACO_ABRIR_ARQUIVO_BINARIO "AbrirArquivoBinario(%s, %x, %d)\n"
// The conversions follow the parameter order of LerRegistroArquivo; its pointers pass through
// PonteiroTraco to suit %x.
#define TRACO_LER_REGISTRO_ARQUIVO "LerRegistroArquivo(%x, %d, %x, %d, %x)\n"
#define TRACO_FECHAR_ARQUIVO_BINARIO "FecharArquivoBinario()\n"
// Both names go through TextoTraco before they meet %s.
#define TRACO_COPIAR_ARQUIVO "CopiarArquivo(%s, %s, %d, %x, %d)\n"
#define TRACO_MOVER_ARQUIVO "MoverArquivo(%s, %s, %x, %d)\n"
#define TRACO_OBTER_TAMANHO_ARQUIVO "ObterTamanhoArquivo(%s, %x, %x, %x, %d)\n"
#define TRACO_ACHAR_CAMINHO_PROGRAMA "AcharCaminhoPrograma(%x, %d, %x, %d, %x)\n"
#define TRACO_VERIFICAR_VERSAO "  VerificarVersao(%s, %s)\n"
#define TRACO_OBTER_NUMERO_SERIE "  ObterNumeroSerie(%x, %x, %d)\n"
// Five pairs of buffer and size, in parameter order; a new parameter needs its conversion here
// too.
#define TRACO_INFORMACOES_ADICIONAIS \
    "InformacoesAdicionais(%x, %d, %x, %d, %x, %d, %x, %d, %x, %d)\n"

#define LOG_ABRIU_ARQUIVO "   Abriu arquivo[%d]: %s\n"
#define LOG_FECHANDO_ARQUIVO "   Fechando arquivo[%d]\n"
// The low part is padded to nine digits so the two parts read as one number: 5 and 7 show as 5 and
// 000000007, meaning 5000000007.
#define LOG_RETORNO_TAMANHO "  retornou ObterTamanhoArquivo: Mais: %d Menos: %09d\n"
#define LOG_ZUV "  ZUV: %s\n"
// Same eight-digit form that InformacoesAdicionais returns as text.
#define LOG_NUMERO_SERIE "  Número de Série do Disco do ZUV: %08x\n"
#define LOG_USUARIO "  Usuario: %s\n"
#define LOG_COMPUTADOR "  Computador: %s\n"
#define LOG_SISTEMA "  Sistema Operacional: %s\n"

// Failures: code and message.
#define MSG_0700 "Não consegue executar GetModuleFileName()!\n"
#define MSG_0701 "Erro na execução de FindFirstFile\n"
#define MSG_0702 "Erro na execução de FindClose\n"
#define MSG_0703 "Não consegue executar stat em %s!\n"
#define MSG_0704 "Espaço insuficiente para fornecer diretório do programa!"
#define MSG_0705 "Faltou informar o nome do arquivo"
#define MSG_0706 "Erro na abertura do arquivo %s\n%s"
#define MSG_0707 "Arquivo não foi aberto!"
// Takes the file name first, then the text from MensagensErrno.
#define MSG_0708 "Erro de leitura: %s"
#define MSG_0709 "Não conseguiu mover arquivo %s para %s!\n%s\n"
// Serves both an unusable line buffer, reported as EINVAL, and a failed read.
#define MSG_0710 "Não conseguiu copiar arquivo %s para %s!\n%s\n"
#define MSG_0711 "Não conseguiu obter nome do usuário!\n%s\n"
#define MSG_0712 "Não conseguiu obter nome do computador!\n%s\n"
// The last %s in this group takes the text made by TextoErroSistema.
#define MSG_0713 "Não conseguiu obter a versão do sistema operacional!\n%s\n"
#define MSG_0714 "Não conseguiu obter nome completo do ZUV!\n%s\n"
#define MSG_0715 "Não conseguiu obter número de série do drive do ZUV!\n%s\n"
// Same wording as MSG_0703; the code passed to ReportarFalha tells them apart.
#define MSG_0716 "Não consegue executar stat em %s!\n"

#endif
