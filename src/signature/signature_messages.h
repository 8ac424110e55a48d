// Messages of signing (E#C45xx), verification (E#C53xx) and certificate
// identity data (E#C47xx), with their codes at the head.
#ifndef VORMELIO_SIGNATURE_MESSAGES_H
#define VORMELIO_SIGNATURE_MESSAGES_H

// The certificate services' last error, its code and its text: the
// arguments of the messages that end in "Erro %u ...\n%s".
#define ERRO_CERTIFICADO UltimoErroCertificado(), TextoUltimoErroCertificado()

// Signing a file.
#define MSG_E4500 "E#C4500: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4524 "E#C4524: Não achou o certificado com SHA1: %s\n"
#define MSG_E4525 "E#C4525: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4526 "E#C4526: Não achou o certificado de %s\n"
#define MSG_E4527 "E#C4527: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4501 "E#C4501: Erro %u ao executar CertGetNameString(CERT_NAME_SIMPLE_DISPLAY_TYPE)!\n%s"
#define MSG_E4502 "E#C4502: Erro %u ao executar CertGetNameString(CERT_NAME_RDN_TYPE)!\n%s"
#define MSG_E4503 "E#C4503: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4504 "E#C4504: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4505 "E#C4505: Erro %u ao tentar obter um certificado digital!\n%s"
#define MSG_E4506 "E#C4506: Erro %u na abertura do arquivo %s\n%s"
#define MSG_E4507 "E#C4507: Erro %u na abertura do arquivo %s\n%s"
#define MSG_E4508 "E#C4508: Erro %u durante a assinatura do arquivo!\n%s"
#define MSG_E4509 "E#C4509: Erro %u durante a assinatura do arquivo!\n%s"
#define MSG_E4510 "E#C4510: Erro %u de leitura no arquivo %s\n%s"
#define MSG_E4511 "E#C4511: Erro 0x%x durante a assinatura do arquivo posição %lld!\n%s"
#define MSG_E4512 "E#C4512: Erro %u durante a assinatura do arquivo!\n%s"
#define MSG_E4530 "E#C4530 Erro %u ao executar CryptMsgClose!\n%s"
#define MSG_E4531 "E#C4531: Erro %u ao executar CryptReleaseContext!\n%s"
#define MSG_E4532 "E#C4532: Erro %u ao executar CertCloseStore!\n%s"
#define MSG_E4513 "E#C4513: Erro %u ao tentar criar %s\n%s"
#define MSG_E4514 "E#C4514: Erro %u ao gravar em %s\n%s"
// The file ended before the size taken when it was opened.
#define MSG_E4515 "E#C4515: O arquivo %s terminou antes do fim esperado: lidos %lld de %lld bytes!\n"
// The signature file's path does not fit its field of the record.
#define MSG_E4516 "E#C4516: O caminho do arquivo de assinatura de %s excede %d caracteres!\n"

// Verifying a signature.
#define MSG_E5300 "E#C5300: Erro %u ao iniciar a verificacao de assinatura!\n%s"
#define MSG_E5307 "E#C5307: Erro %u ao verificar a assinatura!\n%s"
#define MSG_E5308 "E#C5308: Erro %u ao executar CryptMsgUpdate!\n%s"
#define MSG_E5309 "E#C5309: Erro %u ao executar CryptMsgGetParam(CMSG_TYPE_PARAM)!\n%s"
#define MSG_E5310 "E#C5310: Tipo %d é diferente de %d!\n"
#define MSG_E5311 "E#C5311: Erro %u ao executar CryptMsgGetParam(CMSG_CONTENT_PARAM)!\n%s"
#define MSG_E5312 "E#C5312: Erro %u ao executar CryptMsgGetParam(CMSG_COMPUTED_HASH_PARAM)!\n%s"
#define MSG_E5325 "E#C5325: HASH do arquivo não confere com o HASH do PKCS#7 (CMSG_CONTENT_PARAM)!\n"
#define MSG_E5326 "E#C5326: HASH do arquivo não confere com o HASH do PKCS#7 (CMSG_COMPUTED_HASH_PARAM)!\n"
#define MSG_E5316 "E#C5316: Erro %u ao executar CryptMsgGetParam(CMSG_SIGNER_CERT_INFO_PARAM)!\n%s"
#define MSG_E5317 "E#C5317: Erro %u ao executar CryptMsgGetParam(CMSG_SIGNER_CERT_INFO_PARAM)!\n%s"
#define MSG_E5318 "E#C5318: Erro %u ao executar ncerrar CertOpenStore!\n%s"
#define MSG_E5319 "E#C5319: Erro %u ao executar CertGetSubjectCertificateFromStore!\n%s"
#define MSG_E5320 "E#C5320: Erro %u ao executar CertGetNameString(CERT_NAME_SIMPLE_DISPLAY_TYPE)!\n%s"
#define MSG_E5321 "E#C5321: Erro %u ao executar CryptMsgControl(CMSG_CTRL_VERIFY_SIGNATURE)!\n%s"
#define MSG_ANTES_VALIDADE "O certificado não entrou no período de validade!"
#define MSG_APOS_VALIDADE "O certificado saiu do período de validade!"
#define MSG_E5301 "E#C5301: Erro %u ao executar CryptMsgOpenToDecode!\n%s"
#define MSG_E5302 "E#C5302: Erro %u ao executar CryptMsgUpdate!\n%s"
#define MSG_E5303 "E#C5303: Erro %u ao executar CryptMsgGetParam(CMSG_TYPE_PARAM)!\n%s"
#define MSG_E5304 "E#C5304: Tipo %d é diferente de %d!\n"
#define MSG_E5305 "E#C5305: Erro %u ao executar CryptMsgGetParam(CMSG_CONTENT_PARAM)!\n%s"
#define MSG_E5306 "E#C5306: Erro %u ao executar CryptMsgGetParam(CMSG_COMPUTED_HASH_PARAM)!\n%s"
// An update or an end with no verification open (never started, or closed by a failure).
#define MSG_E5313 "E#C5313: Nenhuma verificação de assinatura em andamento!\n"

// Certificate identity data.
#define MSG_E4700 "E#C4700: Erro ao tentar obter as propriedades do certificado digital!\n%s"
#define MSG_E4701 "E#C4701: Ocorreu erro ao tentar obter o RDN do certificado digital!\n%s"
#define MSG_E4702 "E#C4702: O certificado não tem nome alternativo para o assuntol!\n"
#define MSG_E4703 "E#C4703: Erro ao tentar obter o conteúdo do nome alternativo para o assunto do do certificado!\n%s"
#define MSG_E4704 "E#C4704: Erro ao tentar decodificar outro nome do certificado!\n%s"
#define MSG_E4705 "E#C4705: Tamanho da área de mensagem é insuficiente. Precisa ter ao menos %d bytes.\n"
// No certificate context (or one without its information), or no output area or size.
#define MSG_E4706 "E#C4706: Certificado digital, área de saída ou tamanho não informado!\n"
// The serial number has more bytes than its text has room for.
#define MSG_E4707 "E#C4707: O número de série do certificado tem %u bytes, mais que os %d aceitos!\n"

#endif
